#!/usr/bin/env bash
# message_box_windows_test.sh RUNNER PROGRAM CASE: the message box a Windows
# build shows when no hook is installed (MessageBoxW), on a display of its own
# (Xvfb), answered with xdotool; PROGRAM (message_box_windows_main.exe) prints
# the answer code it got. RUNNER runs a Windows program (the Wine harness).
#   yes  the key Return on the box: the default button, IDYES (6)
#   no   the key n, the mnemonic of "No": IDNO (7)
# Runs inside the private world (run_in_world.sh).
set -euo pipefail
runner=${1:?usage: message_box_windows_test.sh RUNNER PROGRAM CASE}
program=${2:?}
case=${3:?}
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
case "$case" in
  yes) key=Return expect=6 ;;
  no) key=n expect=7 ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac
# A Wine prefix of its own beside the program: the harness's shared prefix
# keeps a desktop started without a display. Its server is ended afterwards,
# since it belongs to this test's display.
export NB_WINE_PREFIX=$(cd "$(dirname "$program")" && pwd)/wine-message-box-$case
pids=()
cleanup() {
  WINEPREFIX=$NB_WINE_PREFIX wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case): $*" >&2
  cat "$world/out" >&2 || true
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$world/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$world/display" ] && break; sleep 0.1; done
[ -s "$world/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$world/display")
# The Wine harness gives its programs this display (it keeps them off any other).
export NB_WINE_DISPLAY=$DISPLAY
unset NBCAPI_ANSWER

"$runner" "$program" >"$world/out" 2>&1 &
pids+=($!)
program_pid=$!
window=$(timeout 100 xdotool search --sync --name '^NbCapi Test$' | head -n1) ||
  fail "no message box appeared"
[ -n "$window" ] || fail "no message box appeared"
xdotool windowfocus --sync "$window"
xdotool key --window "$window" "$key"
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the box did not close on $key"
wait "$program_pid" || fail "the program failed"
grep -qx "answer $expect" <(tr -d '\r' <"$world/out") || fail "expected answer $expect"
echo "ok ($case): answer $expect"
