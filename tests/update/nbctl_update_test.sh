#!/usr/bin/env bash
# nbctl_update_test.sh NBCTL: update info and moh convert/alaw through the
# command-line tool, inside a temporary world.
set -uo pipefail
nbctl=${1:?usage: nbctl_update_test.sh NBCTL}
work=$(mktemp -d "${TMPDIR:-/tmp}/nbctl-update-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share
export NBCAPI_USER_HIVE=$work/user.reg NBCAPI_MACHINE_HIVE=$work/machine.reg NBCAPI_CAPI_LIBRARY=
export NBCAPI_DEV_ROOT=$work/dev NBCAPI_SYS_ROOT=$work/sys
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# check NAME STATUS STDOUT ARGS...
check() {
  local name=$1 want_status=$2 want_out=$3
  shift 3
  local out status
  out=$("$nbctl" "$@" 2>"$work/err")
  status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status (want $want_status): $(cat "$work/err")"
  [ "$out" = "$want_out" ] || fail "$name: got '$out' want '$want_out'"
}

printf ';Merak Duo SE\r\n;290332\r\n:03100000010203E7\r\n;block 1\r\n:022000000908CD\r\n:00000001FF\r\n;block\r\n' >"$work/two.hex"
check "info two blocks" 0 "type: Merak Duo SE
version: 29.03.32.
blocks: 2
block 1: 7 bytes, 1 records
block 2: 10 bytes, 2 records
restart wait: 8 s" update info "$work/two.hex"

printf ';T\r\n;29\r\n:03100000010203E8\r\n;block\r\n' >"$work/sum.hex"
check "info bad checksum" 2 "" update info "$work/sum.hex"
grep -q "ReadBlock -5" "$work/err" || fail "bad checksum: stderr names no code: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "bad checksum: want one stderr line"
check "info missing file" 1 "" update info "$work/none.hex"
check "info usage" 2 "" update dump "$work/two.hex"

# Ten seconds of a 16 kHz mono tone, written with Python's wave module.
/usr/bin/python3 - "$work/ten.wav" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)
w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 16000)))
                       for i in range(160000)))
w.close()
PY
check "moh convert fills the block" 0 "65536" moh convert "$work/ten.wav" "$work/MOH.dat" --type 1
[ "$(stat -c %s "$work/MOH.dat")" = 66572 ] || fail "MOH.dat is not 66,572 bytes"
marker=$(od -An -tx1 -j4 -N4 "$work/MOH.dat" | tr -d ' ')
[ "$marker" = "aaabaaaa" ] || fail "type 1 marker: $marker"
tail=$(od -An -tx1 -j66563 -N4 "$work/MOH.dat" | tr -d ' ')
[ "$tail" = "01ffff00" ] || fail "last record header: $tail"
check "moh alaw at 4 kHz" 0 "32768" moh alaw "$work/ten.wav" "$work/a.raw" --4khz
[ "$(stat -c %s "$work/a.raw")" = 32768 ] || fail "A-law file is not 32,768 bytes"
check "moh bad type" 2 "" moh convert "$work/ten.wav" "$work/x.dat" --type 4
check "moh type on alaw" 2 "" moh alaw "$work/ten.wav" "$work/x.raw" --type 1
check "moh missing wave" 1 "" moh convert "$work/none.wav" "$work/x.dat"
# Files that hold no sound: refused, and nothing written (an older output
# stays as it was). 40,000 random bytes; an update file; a wave of no frames.
/usr/bin/python3 - "$work/random.wav" "$work/empty.wav" <<'PY'
import random, sys, wave
random.seed(20)
open(sys.argv[1], "wb").write(bytes(random.getrandbits(8) for _ in range(40000)))
w = wave.open(sys.argv[2], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)
w.close()
PY
echo older >"$work/older.dat"
for verb in convert alaw; do
  for wav in random.wav two.hex empty.wav; do
    rm -f "$work/none.out"
    check "moh $verb $wav" 1 "" moh $verb "$work/$wav" "$work/none.out"
    grep -q "no samples" "$work/err" || fail "moh $verb $wav: stderr: $(cat "$work/err")"
    [ ! -e "$work/none.out" ] || fail "moh $verb $wav: a failed conversion wrote its output"
    check "moh $verb $wav over a file" 1 "" moh $verb "$work/$wav" "$work/older.dat"
    [ "$(cat "$work/older.dat")" = older ] || fail "moh $verb $wav: the older output was replaced"
  done
done

[ "$failures" = 0 ] && echo "all nbctl update cases passed"
exit $((failures > 0))
