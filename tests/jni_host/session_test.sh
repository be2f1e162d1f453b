#!/usr/bin/env bash
# One configurator session through the strict JNI test host against nbsim:
#   session_test.sh NBSIM HOST LIBRARY           (Linux: the host runs natively)
#   session_test.sh --wine NBSIM HOST LIBRARY    (Windows build under Wine)
# Runs inside a private world (run_in_world.sh). nbsim plays the device on a
# pseudo-terminal: COM1 of the world, or under Wine the test prefix's COM1
# (tests/support/wine; the mapping restarts its wineserver, so such tests run
# one at a time). At
# each "step" of the host this script makes the device act or checks what
# reached it, then lets the host go on.
set -euo pipefail
wine=0
if [ "$1" = --wine ]; then wine=1; shift; fi
nbsim=$1 host=$2 library=$3
python=/usr/bin/python3
sock=$NBCAPI_WORLD/sim.sock
export NBCAPI_TIME_SCALE=${NBCAPI_TIME_SCALE:-0.1}

failures=0 checks=0
check() {  # NAME PYTHON-EXPRESSION over the simulator's state s
  checks=$((checks + 1))
  if "$nbsim" --ctl "$sock" state | "$python" -c "import json,sys; s=json.load(sys.stdin); sys.exit(0 if ($2) else 1)"; then
    echo "ok device: $1"
  else
    echo "FAIL device: $1"; failures=$((failures + 1))
  fi
}

"$nbsim" --pty "$NBCAPI_WORLD/dev/COM1" --control "$sock" > "$NBCAPI_WORLD/nbsim.out" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready' "$NBCAPI_WORLD/nbsim.out" 2>/dev/null && break; sleep 0.05; done

# A 440 Hz tone of one second at 8 kHz, 16-bit mono.
wave=$NBCAPI_WORLD/tone.wav
"$python" - "$wave" <<'PY'
import math, struct, sys
n = 8000
data = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / 8000))) for i in range(n))
hdr = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
open(sys.argv[1], "wb").write(hdr + b"data" + struct.pack("<I", len(data)) + data)
PY

if [ $wine = 1 ]; then
  winpath() { echo "Z:${1//\//\\}"; }
  harness=$(cd "$(dirname "$0")/../support/wine" && pwd)
  source "$harness/env.sh"
  "$harness/ports.sh" "COM1=$(readlink -f "$NBCAPI_WORLD/dev/COM1")"
  wine reg delete 'HKCU\Software\Kemlo' /f </dev/null >/dev/null 2>&1 || true
  run_host() { wine "$host" "$(winpath "$(readlink -f "$library")")" "$(winpath "$wave")"; }
  registry_holds() {  # KEY NAME TEXT: the value as regedit exports it
    wine reg export "$1" "$(winpath "$NBCAPI_WORLD/export.reg")" /y >/dev/null 2>&1 &&
      iconv -f UTF-16LE -t UTF-8 "$NBCAPI_WORLD/export.reg" | tr -d '\r' | grep -qxF "\"$2\"=\"$3\""
  }
else
  run_host() { "$host" "$library" "$wave"; }
  registry_holds() {
    "$python" - "$NBCAPI_USER_HIVE" "$1" "$2" "$3" <<'PY'
import sys
hive, key, name, text = sys.argv[1:]
section = None
for line in open(hive, encoding="utf-8"):
    line = line.rstrip("\r\n")
    if line.startswith("["):
        section = line[1:-1].lower()
    elif section == key.lower() and line == '"%s"="%s"' % (name, text):
        sys.exit(0)
sys.exit(1)
PY
  }
fi

coproc HOST { run_host 2>"$NBCAPI_WORLD/host.err"; }
host_pid=$HOST_PID
host_passed=0 host_failed=0
while IFS= read -r line <&"${HOST[0]}"; do
  line=${line%$'\r'}  # a Windows console ends its lines in CR LF
  case "$line" in *" passed, "*" failed") ;; *) echo "$line" ;; esac
  case "$line" in
    "step check-records")
      check "MSNs" "s['records']['msn']['MsnTable'][:2] == [['5551001','',''],['5551002','5551003','']]"
      check "CLIP/CLIR" "[s['records']['clipclir'][k][:2] for k in ('CLIP','CLIR','COLP','COLR')] == [[1,0],[0,1],[1,1],[0,0]]" ;;
    "step check-registry")
      checks=$((checks + 1))
      if registry_holds 'HKEY_CURRENT_USER\Software\Kemlo\Datis K200 DSL\Java\Prefs' Farbe 'grün Ölberg ß'; then
        echo "ok registry: the value with umlauts"
      else
        echo "FAIL registry: the value with umlauts"; failures=$((failures + 1))
      fi ;;
    "step ring") "$nbsim" --ctl "$sock" ring 0 0301234567 >/dev/null
                 "$nbsim" --ctl "$sock" idle 0 >/dev/null ;;
    "step charge") "$nbsim" --ctl "$sock" charge 0 0307654321 4 60 >/dev/null ;;
    "step check-update")
      check "music-on-hold block" "[(u['type'], u['records'], u['complete']) for u in s['updates']] == [(5, 259, True)]" ;;
    "step check-saved")
      check "settings saved at Exit" "s['counters']['saves'] >= 1" ;;
    *" passed, "*" failed") read -r host_passed _ host_failed _ <<< "$line" ;;
  esac
  case "$line" in "step "*) echo go >&"${HOST[1]}" ;; esac
done
wait "$host_pid" || true
if [ "$host_passed" = 0 ] || [ "$host_failed" != 0 ]; then
  echo "--- host's standard error:"; tail -20 "$NBCAPI_WORLD/host.err"
fi
echo "$((host_passed + checks - failures)) passed, $((host_failed + failures)) failed"
[ "$host_failed" = 0 ] && [ "$host_passed" -gt 0 ] && [ "$failures" = 0 ]
