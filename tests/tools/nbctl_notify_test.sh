#!/usr/bin/env bash
# nbctl watch --notify at a real notification daemon: dunst on a virtual
# display, in a D-Bus session of this test's own, with dbus-monitor capturing
# every Notify call (tests/support/desktop_session.sh). The simulator rings
# with a caller whose number is in the address book (written differently
# there), then with one who is not.
set -euo pipefail
nbctl=$1 nbsim=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
support=$(dirname "$0")/../support
if [ -z "${NB_DESKTOP_SESSION:-}" ]; then exec "$support/desktop_session.sh" "$0" "$@"; fi
NB_DESKTOP_FUNCTIONS=1 . "$support/desktop_session.sh"
command -v dunstctl > /dev/null || fail "dunstctl is missing (package dunst)"

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
"$nbsim" --pty "$world/dev/COM1" --control "$world/sim.ctl" > "$world/sim.out" 2> "$world/sim.err" &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ready " "$world/sim.out" || fail "nbsim did not start: $(cat "$world/sim.err")"
ring() {
  /usr/bin/python3 -c "
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect('$world/sim.ctl')
s.sendall(('ring %s %s\n' % (sys.argv[1], sys.argv[2])).encode()); s.recv(100)" "$1" "$2"
}

printf 'Name,Number\r\nErika Mustermann,030 123 45-67\r\nMeier,0202\r\n' > "$world/contacts.csv"
"$nbctl" addr import "$world/contacts.csv" --book "$world/book.dbf" > /dev/null
"$nbctl" --port COM1 watch 600 --notify --book "$world/book.dbf" > "$world/watch.out" 2> "$world/watch.err" &
watch=$!
pids+=($watch)
for _ in $(seq 200); do grep -q '^watching' "$world/watch.err" 2>/dev/null && break; sleep 0.02; done
grep -q '^watching' "$world/watch.err" || fail "watch did not start: $(cat "$world/watch.err")"

ring 2 0301234567
got=$(notified 1)
[ "$got" = $'nbctl\ncall-start\nCall from Erika Mustermann\n0301234567 on extension 3' ] \
  || fail "known caller: $got ($(cat "$world/watch.err"))"
ring 0 0309999
got=$(notified 2)
[ "$got" = $'nbctl\ncall-start\nCall from 0309999\non extension 1' ] || fail "unknown caller: $got"
# The daemon took both: they are in its history, and nbctl reported no refusal.
for _ in $(seq 100); do
  [ "$(dunstctl count history 2>/dev/null || echo 0)" -ge 2 ] && break
  dunstctl close-all 2>/dev/null || true
  sleep 0.05
done
history=$(dunstctl history)
case "$history" in *'Call from Erika Mustermann'*'Call from 0309999'* | *'Call from 0309999'*'Call from Erika Mustermann'*) ;;
  *) fail "not in dunst's history: $history" ;; esac
! grep -q 'could not be notified' "$world/watch.err" || fail "$(cat "$world/watch.err")"
grep -q '"event":"call","slot":2,"number":"0301234567"' "$world/watch.out" || fail "JSON line missing"
echo ok
