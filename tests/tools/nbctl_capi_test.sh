#!/usr/bin/env bash
# nbctl --capi ident and send-update through Debian's real libcapi20, with the simulator as
# the remote controller its rcapi module reaches on 127.0.0.1. nbctl runs in a
# mount namespace with a /dev/shm of its own (the library keeps machine-wide
# state there).
set -euo pipefail
nbctl=$1 nbsim=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
if [ ! -e /usr/lib/x86_64-linux-gnu/libcapi20.so.3 ] || ! unshare -rm true 2>/dev/null; then
  echo "skipped: libcapi20 or mount namespaces missing"
  exit 0
fi

ident='$Type: K200$Subtype: DSL$Version: 30.11.02$Date: 01.03.06$Update: 2'
"$nbsim" --pty "$world/sim.tty" --control "$world/sim.ctl" --ident "$ident" \
  --capi-listen 127.0.0.1:0 > "$world/sim.out" 2> "$world/sim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
line=$(head -n 1 "$world/sim.out")
case "$line" in
  "ready $world/sim.tty capi 127.0.0.1:"[0-9]*) ;;
  *) fail "nbsim did not start with CAPI: $line $(cat "$world/sim.err")" ;;
esac
port=${line##*:}
printf 'REMOTE rcapi 127.0.0.1 %s\nTRACELEVEL 0\n' "$port" > "$HOME/.capi20rc"

in_namespace() {
  NBCAPI_CAPI_LIBRARY=libcapi20.so.3 timeout -s KILL 60 unshare -rm sh -c \
    'mount -t tmpfs -o size=4m tmpfs /dev/shm && exec "$0" "$@"' "$@"
}
run_capi() { in_namespace "$nbctl" --capi "$@"; }

text=$(run_capi ident) || fail "nbctl --capi ident failed"
[ "$text" = "$ident" ] || fail "ident: $text"

# The simulator saw it over CAPI: one registration, the channel opened and
# closed again.
stats=$("$nbsim" --ctl "$world/sim.ctl" capi)
case "$stats" in
  *'"registrations":1,'*'"channel_opens":1,"channel_closes":1,'*) ;;
  *) fail "capi counters: $stats" ;;
esac

# A two-block update over CAPI: the device drops off CAPI while it restarts
# after each block, and the link is built up again around the first.
printf ';Merak Duo SE\r\n;290332\r\n:03100000010203E7\r\n:00000001FF\r\n;block 1\r\n:022000000908CD\r\n:00000001FF\r\n;block\r\n' \
  > "$world/two.hex"
out=$(run_capi send-update "$world/two.hex") || fail "send-update over CAPI: $out"
stats=$("$nbsim" --ctl "$world/sim.ctl" capi)
case "$stats" in
  *'"offs":2,'*) ;;
  *) fail "update over CAPI, counters: $stats" ;;
esac
blocks=$("$nbsim" --ctl "$world/sim.ctl" state | grep -o '"complete":true' | wc -l)
[ "$blocks" = 2 ] || fail "update over CAPI: $blocks blocks complete"

# Without a CAPI library, --capi fails with status 1 and a reason.
set +e
NBCAPI_CAPI_LIBRARY= "$nbctl" --capi ident > /dev/null 2> "$world/err"
status=$?
set -e
[ $status -eq 1 ] || fail "--capi without CAPI: status $status"
grep -q 'CAPI' "$world/err" || fail "--capi without CAPI: $(cat "$world/err")"

# A remote CAPI server that accepts and then stays silent: ident (CAPI first,
# then the COM search) gives CAPI up and finds the device on COM1, within 15 s
# of real time.
/usr/bin/python3 -c '
import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
s.settimeout(0.1)
print(s.getsockname()[1], flush=True)
held, end = [], time.time() + 90
while time.time() < end:
    try:
        held.append(s.accept()[0])
        print("accepted", flush=True)
    except socket.timeout:
        pass
' > "$world/silent.out" &
silent=$!
"$nbsim" --pty "$world/dev/COM1" --control "$world/com1.ctl" --ident "$ident" \
  > "$world/com1.out" 2> "$world/com1.err" &
com1=$!
trap 'kill $sim $silent $com1 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$world/silent.out" ] && grep -q '^ready ' "$world/com1.out" 2>/dev/null && break
  sleep 0.05
done
grep -q "^ready $world/dev/COM1" "$world/com1.out" || fail "nbsim on COM1: $(cat "$world/com1.err")"
printf 'REMOTE rcapi 127.0.0.1 %s\nTRACELEVEL 0\n' "$(head -n 1 "$world/silent.out")" > "$HOME/.capi20rc"
start=$(date +%s%N)
text=$(NBCAPI_TIME_SCALE=1 in_namespace "$nbctl" ident) || fail "ident past a silent CAPI failed"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$text" = "$ident" ] || fail "ident past a silent CAPI: $text"
grep -q '^accepted' "$world/silent.out" || fail "the silent CAPI server was never asked"
[ $ms -lt 15000 ] || fail "ident past a silent CAPI took $ms ms"
echo "ident past a silent CAPI server: $ms ms"
echo ok
