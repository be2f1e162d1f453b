#!/bin/sh
# run_with_nbsim_under_wine.sh NBSIM PROGRAM.exe [ARGS...]
# Starts nbsim (Linux) in a folder of its own with its pseudo-terminal and its
# CAPI controller, maps Wine's COM1 to the pseudo-terminal
# (HKLM\Software\Wine\Ports, then a new wineserver), points libcapi20 at the
# controller through $HOME/.capi20rc, runs the Windows program under Wine with
# NB_NBSIM, NB_NBSIM_CONTROL and NB_NBSIM_IDENT set, and stops nbsim.
# WINEPREFIX: the prefix to use (default: wine-prefix beside the program).
set -eu
nbsim=$1
shift
program=$1
world=$(mktemp -d "${TMPDIR:-/tmp}/nbwine.XXXXXX")
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$world"
}
trap cleanup EXIT INT TERM
: "${WINEPREFIX:=$(cd "$(dirname "$program")" && pwd)/wine-prefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
fi

ident='$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1'
"$nbsim" --pty "$world/pty" --control "$world/ctl" --ident "$ident" \
  --capi-listen 127.0.0.1:0 >"$world/ready" 2>"$world/nbsim.err" &
sim_pid=$!
i=0
until grep -q '^ready' "$world/ready" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "nbsim did not start" >&2; cat "$world/nbsim.err" >&2; exit 1
  fi
  sleep 0.1
done
capi_port=$(sed -n 's/.* capi 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$world/ready")
printf 'REMOTE rcapi 127.0.0.1 %s\nTRACELEVEL 0\n' "$capi_port" >"$world/.capi20rc"

wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$(readlink -f "$world/pty")" /f \
  </dev/null >/dev/null 2>&1
# The port mapping is read when the wineserver starts.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

HOME=$world NB_NBSIM=$(readlink -f "$nbsim") NB_NBSIM_CONTROL=$world/ctl NB_NBSIM_IDENT=$ident \
  wine "$@" </dev/null
