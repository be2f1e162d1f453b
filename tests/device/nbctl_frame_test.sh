#!/usr/bin/env bash
# nbctl_frame_test.sh NBCTL: the frame cases through the command-line tool,
# inside a temporary world.
set -uo pipefail
nbctl=${1:?usage: nbctl_frame_test.sh NBCTL}
work=$(mktemp -d "${TMPDIR:-/tmp}/nbctl-frame-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share
export NBCAPI_USER_HIVE=$work/user.reg NBCAPI_MACHINE_HIVE=$work/machine.reg NBCAPI_CAPI_LIBRARY=
export NBCAPI_DEV_ROOT=$work/dev NBCAPI_SYS_ROOT=$work/sys

failures=0
# check NAME EXPECTED_STATUS EXPECTED_STDOUT ARGS...
check() {
  local name=$1 want_status=$2 want_out=$3
  shift 3
  local out err status
  out=$("$nbctl" "$@" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ]; then
    echo "FAIL $name: status $status (want $want_status)"
    echo "  got:  $(printf '%s' "$out" | head -c 200)"
    echo "  want: $(printf '%s' "$want_out" | head -c 200)"
    failures=$((failures + 1))
  fi
  if [ "$want_status" = 2 ] && [ "$(printf '%s\n' "$err" | wc -l)" != 1 ]; then
    echo "FAIL $name: want one line on stderr, got: $err"
    failures=$((failures + 1))
  fi
  if [ "$want_status" = 0 ] && [ -n "$err" ]; then
    echo "FAIL $name: unexpected stderr: $err"
    failures=$((failures + 1))
  fi
}

rep() { local s="" i; for ((i = 0; i < $2; i++)); do s+="$1 "; done; printf '%s' "$s"; }

check "encode ff09" 0 "7e ff 09 9d fe 7e" frame encode ff09
check "encode ff 80 01" 0 "7e ff 80 01 ab 31 7e" frame encode "ff 80 01"
check "encode escapes, upper case, several words" 0 "7e ff 7d 5e 7d 31 5d a8 7e" frame encode FF 7E 11
check "check sequence of abc" 0 "7e 61 62 63 a8 6e 7e" frame encode 616263
check "decode escaped frame" 0 "ff 7e 11" frame decode "7e ff 7d 5e 7d 31 5d a8 7e"
check "two frames sharing a flag" 0 $'ff 09\nff 80 01' frame decode "7e ff 09 9d fe 7e ff 80 01 ab 31 7e"
check "two frames with two flags" 0 $'ff 09\nff 80 01' frame decode "7e ff 09 9d fe 7e 7e ff 80 01 ab 31 7e"
check "one corrupted bit, then a good frame" 0 $'discarded\nff 09' frame decode "7e ff 08 9d fe 7e ff 09 9d fe 7e"
check "over-long frame, then a good frame" 0 $'discarded\nff 09' \
  frame decode "7e $(rep 42 1025) 00 00 7e ff 09 9d fe 7e"
check "no complete frame" 0 "" frame decode "01 02 7e ff 09"
check "1024-byte payload is encoded (check 0x2811, its low byte escaped)" 0 "7e $(rep 00 1024)28 7d 31 7e" frame encode "$(rep 00 1024)"
check "1025-byte payload is refused" 2 "" frame encode "$(rep 00 1025)"
check "bad hex digit" 2 "" frame encode "ff 0g"
check "odd number of digits" 2 "" frame decode "7e f"
check "no bytes" 2 "" frame encode
check "unknown sub-verb" 2 "" frame reverse ff09

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all nbctl frame cases passed"
