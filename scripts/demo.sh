#!/usr/bin/env bash
# The demo: builds the project and shows it at work.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${NB_DEMO_NO_BUILD:-}" != 1 ]; then
  scripts/install-deps.sh
  scripts/build.sh gcc
fi
bin=build/gcc
echo "--- a frame encoded and decoded"
"$bin/tools/nbctl" frame encode ff09
"$bin/tools/nbctl" frame decode "$("$bin/tools/nbctl" frame encode ff 09 01 02)"
