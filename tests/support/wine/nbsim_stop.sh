#!/usr/bin/env bash
# nbsim_stop.sh DIR: ends the simulator nbsim_start.sh started in DIR and
# points the prefix's COM1 back where no device exists.
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$dir/pid" ] || exit 0
pid=$(cat "$dir/pid")
rm -f "$dir/pid"
if kill "$pid" 2>/dev/null; then
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
fi
"$here/ports.sh"
