#!/usr/bin/env bash
# with_nbsim.sh NBSIM PROGRAM.exe [ARGS...]: runs a Windows test program under
# Wine against nbsim (a Linux program), inside a private world
# (run_in_world.sh). The simulator plays the device on the world's COM1 and a
# CAPI controller on loopback; the test prefix's COM1 is mapped to its
# pseudo-terminal (ports.sh, which restarts the wineserver: such tests run one
# at a time) and $HOME/.capi20rc points Debian's libcapi20, which Wine's
# capi2032.dll forwards to, at the controller. The program finds the
# simulator and its control socket (Linux paths) in NB_NBSIM and
# NB_NBSIM_CONTROL, its identification text in NB_NBSIM_IDENT. The exit
# status is the program's.
set -euo pipefail
if [ -z "${NBCAPI_WORLD:-}" ]; then
  # The world's shell starts in the world's folder: absolute paths only.
  self=$(readlink -f "${BASH_SOURCE[0]}")
  nbsim=$(readlink -f "$1") program=$(readlink -f "$2")
  shift 2
  exec "$(dirname "$(dirname "$self")")/run_in_world.sh" "$self" "$nbsim" "$program" "$@"
fi
nbsim=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
sock=$NBCAPI_WORLD/sim.sock
ident='$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1'
"$nbsim" --pty "$NBCAPI_WORLD/dev/COM1" --control "$sock" --ident "$ident" \
  --capi-listen 127.0.0.1:0 >"$NBCAPI_WORLD/nbsim.out" 2>"$NBCAPI_WORLD/nbsim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^ready' "$NBCAPI_WORLD/nbsim.out" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q '^ready' "$NBCAPI_WORLD/nbsim.out"; then
  echo "nbsim did not start:" >&2
  cat "$NBCAPI_WORLD/nbsim.err" >&2
  exit 1
fi
port=$(sed -n 's/.* capi 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$NBCAPI_WORLD/nbsim.out")
# The library drops the last character of every line: end with a newline.
printf 'REMOTE rcapi 127.0.0.1 %s\nTRACELEVEL 0\n' "$port" >"$HOME/.capi20rc"
"$here/ports.sh" "COM1=$(readlink -f "$NBCAPI_WORLD/dev/COM1")"
NB_NBSIM=$nbsim NB_NBSIM_CONTROL=$sock NB_NBSIM_IDENT=$ident "$here/run.sh" "$@"
