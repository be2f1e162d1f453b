#!/usr/bin/env bash
# stop.sh: ends the test prefix's wineserver and every Wine process in it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
[ -d "$WINEPREFIX" ] || exit 0
wineserver -k </dev/null >/dev/null 2>&1 || true
