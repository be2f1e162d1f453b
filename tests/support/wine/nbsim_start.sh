#!/usr/bin/env bash
# nbsim_start.sh NBSIM DIR: starts the (Linux) simulator on a pseudo-terminal
# DIR/COM1 with its control socket DIR/control and its CAPI controller on
# loopback, waits until it listens, writes DIR/.capi20rc (what points Debian's
# libcapi20, behind Wine's capi2032.dll, at that controller; with_nbsim.sh
# puts it in the test's HOME) and points the test prefix's COM1 at the
# pseudo-terminal (ports.sh). nbsim_stop.sh ends it. NBSIM_ARGS adds options.
set -euo pipefail
nbsim=$1
dir=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$nbsim" ]; then
  echo "nbsim_start: no simulator at $nbsim (scripts/build.sh gcc builds it)" >&2
  exit 1
fi
"$here/nbsim_stop.sh" "$dir" || true
mkdir -p "$dir"
# The simulator outlives this script: detached, its output in a log.
# shellcheck disable=SC2086
setsid "$nbsim" --pty "$dir/COM1" --control "$dir/control" --state "$dir/state.json" \
  --capi-listen 127.0.0.1:0 ${NBSIM_ARGS:-} </dev/null >"$dir/nbsim.log" 2>&1 &
echo $! > "$dir/pid"
for _ in $(seq 100); do
  grep -q '^ready' "$dir/nbsim.log" 2>/dev/null && break
  kill -0 "$(cat "$dir/pid")" 2>/dev/null || { cat "$dir/nbsim.log" >&2; exit 1; }
  sleep 0.05
done
grep -q '^ready' "$dir/nbsim.log" || { echo "nbsim_start: nbsim did not start" >&2; exit 1; }
capi_port=$(sed -n 's/^ready .* capi 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dir/nbsim.log")
printf 'REMOTE rcapi 127.0.0.1 %s\nTRACELEVEL 0\n' "$capi_port" > "$dir/.capi20rc"
"$here/ports.sh" "COM1=$dir/COM1"
echo "nbsim on COM1: $(readlink "$dir/COM1")"
