#!/usr/bin/env bash
# nbctl's device verbs against the simulator on COM1 of a private world.
set -euo pipefail
nbctl=$1 nbsim=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}

"$nbsim" --pty "$world/dev/COM1" --control "$world/sim.ctl" > "$world/sim.out" 2> "$world/sim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ready $world/dev/COM1" "$world/sim.out" || fail "nbsim did not start: $(cat "$world/sim.err")"

# ident prints the identity text.
text=$("$nbctl" --port COM1 ident)
[ "$text" = '$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1' ] || fail "ident: $text"

# set changes only the fields named; get reads them back.
"$nbctl" --port COM1 set clipclir '{"CLIP":[1,0,1,0],"COLR":[0,0,0,1]}'
got=$("$nbctl" --port COM1 get clipclir | tr -d ' \n')
case "$got" in
  *'"CLIP":[1,0,1,0]'*'"COLR":[0,0,0,1]'*) ;;
  *) fail "get clipclir: $got" ;;
esac
"$nbctl" --port COM1 set misc '{"Text1":"Grüße"}'
"$nbctl" --port COM1 get misc | grep -q '"Text1": "Grüße"' || fail "misc text did not come back"
"$nbctl" --port COM1 set msn '{"MsnTable":[["111","",""],["222","",""],["","",""],["","","333"]]}'
"$nbctl" --port COM1 get msn | tr -d ' \n' | grep -q '\["111","",""\],\["222","",""\],\["","",""\],\["","","333"\]' || fail "msn"

# Usage errors exit 2, a device that does not answer 1.
set +e
"$nbctl" --port COM1 get nosuchrecord 2>/dev/null; [ $? -eq 2 ] || fail "unknown record"
"$nbctl" --port COM1 set misc '{not json' 2>/dev/null; [ $? -eq 2 ] || fail "bad json"
"$nbctl" --port COM1 set chargescore '{}' 2>/dev/null; [ $? -eq 2 ] || fail "read-only record"
"$nbctl" --port COM9x ident 2>/dev/null; [ $? -eq 2 ] || fail "bad port"
echo "fault silent" | python3 -c "
import socket,sys
s=socket.socket(socket.AF_UNIX); s.connect('$world/sim.ctl'); s.sendall(b'fault silent\n'); print(s.recv(100).decode().strip())" > /dev/null
"$nbctl" --port COM1 get misc 2>/dev/null; [ $? -eq 1 ] || fail "silent device"
set -e

# watch prints a ring as one JSON line (40 s of scaled time).
python3 -c "
import socket
s=socket.socket(socket.AF_UNIX); s.connect('$world/sim.ctl'); s.sendall(b'fault none\n'); s.recv(100)"
"$nbctl" --port COM1 watch 40 > "$world/watch.out" 2> "$world/watch.err" &
watch=$!
for _ in $(seq 200); do grep -q '^watching' "$world/watch.err" 2>/dev/null && break; sleep 0.02; done
python3 -c "
import socket
s=socket.socket(socket.AF_UNIX); s.connect('$world/sim.ctl'); s.sendall(b'ring 2 0301234\n'); s.recv(100)"
wait $watch
grep -q '"event":"call","slot":2,"number":"0301234"' "$world/watch.out" || fail "watch: $(cat "$world/watch.out")"
