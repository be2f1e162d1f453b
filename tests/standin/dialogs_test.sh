#!/usr/bin/env bash
# dialogs_test.sh CASE: the library's own dialogs, seen by the stand-in
# configurator (its NbCapi has no showMessage), on a display of its own
# (Xvfb) or headless. Runs inside the private world (run_in_world.sh), with
# STANDIN_JAR, NBCAPI_LIB_DIR and NBSIM_PATH set; xdotool finds and answers
# the dialogs with the keyboard.
#
#   no          no device; "No" to every question: two questions (the COM
#               search's and the link's), InitPort 255
#   yes-no      no device; "Yes", then "No": three questions, InitPort 255
#   edt         as "no", the calls made on the event dispatch thread
#   wrong-hook  as "no", with an NbCapi whose showMessage methods are not
#               the hook (STANDIN_WRONG_HOOK_JAR)
#   headless    no DISPLAY: the text on standard error, NBCAPI_ANSWER used
#   scripted    a display, but NBCAPI_ANSWER set: standard error, no window
#   no-server   DISPLAY names no X server: the dialog fails, the text goes to
#               standard error and questions get the cautious answer (No)
#   worker      a device fault during a music-on-hold update: the update
#               worker's message is a window; once it is acknowledged the
#               worker's next attempt goes through and the update ends well
#   worker-edt  as "worker", the calls made on the event dispatch thread
#
# STANDIN_SCREENSHOT=FILE keeps a PNG of the screen with the first dialog.
set -euo pipefail
case=${1:?usage: dialogs_test.sh CASE}
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
: "${STANDIN_JAR:?}" "${NBCAPI_LIB_DIR:?}"
caption='^Konfigurator$'
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

fail() {
  echo "FAIL ($case): $*" >&2
  echo "--- stand-in output:" >&2; cat "$world/out" >&2 || true
  echo "--- stand-in errors:" >&2; cat "$world/err" >&2 || true
  exit 1
}

# Waits up to $2 tenths of a second for the command $1 to succeed.
within() {
  local i
  for ((i = 0; i < $2; i++)); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A display of our own; Xvfb picks a free number and tells it.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$world/display" 2>/dev/null &
  pids+=($!)
  within '[ -s "$world/display" ]' 100 || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$world/display")
}

# Starts the stand-in with the given arguments; standard input from a FIFO.
start_standin() {
  mkfifo "$world/in"
  java -Djava.library.path="$NBCAPI_LIB_DIR" -jar "$STANDIN_JAR" "$@" \
    <"$world/in" >"$world/out" 2>"$world/err" &
  standin=$!
  pids+=($standin)
  exec 4>"$world/in"  # held open: the stand-in reads only when it is told
}

# Waits for the stand-in's end (60 s at most) and checks its exit status.
expect_status() {
  within '! kill -0 $standin 2>/dev/null' 600 || fail "the stand-in did not end"
  local rc=0
  wait "$standin" || rc=$?
  [ "$rc" = "$1" ] || fail "exit status $rc, not $1${2:+ ($2)}"
}

# The id of the open dialog, or nothing.
dialog() { { xdotool search --name "$caption" 2>/dev/null || true; } | head -n1; }

# Answers the dialog $1 with the key $2: the first window of a program gets
# the keyboard only once clicked (there is no window manager), so the dialog
# is clicked beside its buttons first, and the key goes out once the focus is
# inside it. Returns when the dialog has gone.
answer() {
  local w=$1 key=$2
  [ "$(xdotool getwindowname "$w")" = Konfigurator ] || fail "dialog caption"
  xdotool mousemove --window "$w" 8 8 click 1
  within 'xwininfo -tree -id "$w" | grep -q "$(printf "0x%x" "$(xdotool getwindowfocus)")"' 100 ||
    fail "the dialog did not get the keyboard"
  xdotool key "$key"
  within '! xwininfo -id "$w" >/dev/null 2>&1 || ! xwininfo -id "$w" | grep -q IsViewable' 100 ||
    fail "the dialog did not close on $key"
}

# Answers every dialog until the stand-in ends, the first with $1, the rest
# with $2; sets $dialogs to their number.
answer_all() {
  local first=$1 rest=$2 w key
  dialogs=0
  while kill -0 "$standin" 2>/dev/null; do
    w=$(dialog)
    if [ -z "$w" ]; then sleep 0.1; continue; fi
    if [ $dialogs -eq 0 ] && [ -n "${STANDIN_SCREENSHOT:-}" ]; then
      sleep 0.5  # painted
      import -window root "$STANDIN_SCREENSHOT"
    fi
    key=$rest
    [ $dialogs -eq 0 ] && key=$first
    answer "$w" "$key"
    dialogs=$((dialogs + 1))
    [ $dialogs -le 10 ] || fail "more than 10 dialogs"
  done
}

expect_line() { grep -qx -- "$1" "$world/out" || fail "no line \"$1\""; }

# Questions without a device, answered in the dialogs.
no_device() {
  local args=$1 first=$2 want=$3
  start_display
  start_standin $args
  answer_all "$first" alt+n
  expect_status 1
  [ "$dialogs" = "$want" ] || fail "$dialogs questions, not $want"
  expect_line "InitPort 255"
  expect_line "Exit -1"
  if grep -q "Meldung" "$world/err"; then fail "a message went to standard error"; fi
}

# The device faults during a music-on-hold update: the worker thread's
# message (10101, request result 3) must appear as a dialog, while the
# calling thread waits in Update.
worker() {
  local args=$1 sock=$world/sim.sock
  "$NBSIM_PATH" --pty "$world/dev/COM1" --control "$sock" >"$world/sim.out" &
  pids+=($!)
  within 'grep -q ^ready "$world/sim.out"' 100 || fail "nbsim did not start"
  python3 - "$world/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 8000)))
                           for i in range(8000)))
PY
  start_display
  start_standin $args --moh "$world/tone.wav"
  within 'grep -q ^GetClipClir "$world/out"' 300 || fail "the reads did not end"
  "$NBSIM_PATH" --ctl "$sock" fault status 3 >/dev/null
  echo go >&4
  within '[ -n "$(dialog)" ]' 300 || fail "no dialog for the worker's message"
  local w
  w=$(dialog)
  [ -n "${STANDIN_SCREENSHOT:-}" ] && { sleep 0.5; import -window root "$STANDIN_SCREENSHOT"; }
  # The device is well again before the message is acknowledged: the
  # worker's next attempt at the block start is answered.
  "$NBSIM_PATH" --ctl "$sock" fault none >/dev/null
  answer "$w" Return
  expect_status 0
  grep -qE '^Update [1-9][0-9]*$' "$world/out" || fail "no successful Update line"
  expect_line "Exit -1"
  [ -z "$(dialog)" ] || fail "a second dialog"
}

case $case in
  no) no_device "" alt+n 2 ;;
  yes-no) no_device "" alt+y 3 ;;
  edt) no_device --edt alt+n 2 ;;
  wrong-hook)
    STANDIN_JAR=${STANDIN_WRONG_HOOK_JAR:?}
    no_device "" alt+n 2
    ;;
  headless)
    unset DISPLAY
    export NBCAPI_ANSWER=yes,no
    start_standin
    expect_status 1
    expect_line "InitPort 255"
    [ "$(grep -c '^Meldung \[Konfigurator\] ' "$world/err")" = 3 ] || fail "three questions on standard error"
    [ "$(grep '^Antwort: ' "$world/err" | tr '\n' ' ')" = "Antwort: yes Antwort: no Antwort: no " ] ||
      fail "answers"
    ;;
  scripted)
    start_display
    export NBCAPI_ANSWER=no
    start_standin
    expect_status 1 "a dialog would have held it"
    expect_line "InitPort 255"
    [ "$(grep -c '^Meldung \[Konfigurator\] ' "$world/err")" = 2 ] || fail "two questions on standard error"
    ;;
  no-server)
    n=4711
    while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    export DISPLAY=:$n
    start_standin
    expect_status 1
    expect_line "InitPort 255"
    [ "$(grep -c '^Meldung \[Konfigurator\] ' "$world/err")" = 2 ] || fail "two questions on standard error"
    ;;
  worker) worker "" ;;
  worker-edt) worker --edt ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac
echo "ok ($case)"
