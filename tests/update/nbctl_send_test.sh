#!/usr/bin/env bash
# send-update and send-moh through nbctl against the simulator on COM1 of a
# private world; the progress line on a terminal.
set -euo pipefail
nbctl=$1 nbsim=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}

"$nbsim" --pty "$world/dev/COM1" --control "$world/sim.ctl" > "$world/sim.out" 2> "$world/sim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ready $world/dev/COM1" "$world/sim.out" || fail "nbsim did not start: $(cat "$world/sim.err")"
state() {
  /usr/bin/python3 -c "
import json, socket
s = socket.socket(socket.AF_UNIX); s.connect('$world/sim.ctl'); s.sendall(b'state\n')
data = b''
while not data.endswith(b'\n'): data += s.recv(65536)
u = json.loads(data)['updates']
print(' '.join('%d:%d:%d:%s' % (b['type'], b['records'], b['bytes'], b['complete']) for b in u))"
}

printf ';Merak Duo SE\r\n;290332\r\n:03100000010203E7\r\n:00000001FF\r\n;block 1\r\n:022000000908CD\r\n:00000001FF\r\n;block\r\n' >"$world/two.hex"
# On a terminal (script gives the tool one) the progress line shows.
script -qec "'$nbctl' --port COM1 send-update '$world/two.hex'" "$world/typescript" >/dev/null ||
  fail "send-update: $(cat "$world/typescript")"
grep -q "update done, device restarted" "$world/typescript" || fail "send-update did not finish"
grep -q "records, block" "$world/typescript" || fail "no progress line on a terminal"
[ "$(state)" = "1:2:11:True 1:2:10:True" ] || fail "device holds: $(state)"

# Without a terminal no progress line; a music-on-hold update of 259 records.
/usr/bin/python3 - "$world/tone.wav" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)
w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * 300 * i / 16000)))
                       for i in range(16000)))
w.close()
PY
out=$("$nbctl" --port COM1 send-moh "$world/tone.wav" --type 1 2>"$world/err") || fail "send-moh: $(cat "$world/err")"
[ "$out" = "update done, device restarted" ] || fail "send-moh printed: $out"
[ ! -s "$world/err" ] || fail "progress without a terminal: $(cat "$world/err")"
[ "$(state)" = "1:2:11:True 1:2:10:True 5:259:66572:True" ] || fail "device holds: $(state)"

set +e
"$nbctl" --port COM1 send-moh "$world/tone.wav" --type 9 2>/dev/null; [ $? -eq 2 ] || fail "bad type"
printf ';T\r\n;29\r\n:0201000011229B\r\n;block\r\n' >"$world/bad.hex"
"$nbctl" --port COM1 send-update "$world/bad.hex" 2>/dev/null; [ $? -eq 2 ] || fail "bad file"
"$nbctl" --port COM1 send-update "$world/none.hex" 2>/dev/null; [ $? -eq 1 ] || fail "missing file"
# A file that holds no sound is refused before anything is sent.
head -c 40000 /dev/urandom > "$world/random.wav"
"$nbctl" --port COM1 send-moh "$world/random.wav" 2>"$world/err"; [ $? -eq 1 ] || fail "random bytes"
grep -q "no samples" "$world/err" || fail "random bytes: $(cat "$world/err")"
[ "$(state)" = "1:2:11:True 1:2:10:True 5:259:66572:True" ] || fail "random bytes sent: $(state)"
set -e
echo "send verbs passed"
