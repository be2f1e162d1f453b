#!/usr/bin/env bash
# nbctl ports over a device tree of the world's own: a UART without hardware
# (ttyS0), one with (ttyS1) and two USB adapters, one of them the simulator's
# pseudo-terminal. The numbers, their persistence, the user's mapping, the
# held and refused states, and a session over an adapter's COM number.
set -euo pipefail
nbctl=$1 nbsim=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
dev=$NBCAPI_DEV_ROOT sys=$NBCAPI_SYS_ROOT
sim_id=usb-Kemlo_Sim_0001-if00-port0 other_id=usb-Other_Adapter_9-if00-port0

mkdir -p "$dev/serial/by-id" "$sys/class/tty/ttyS0" "$sys/class/tty/ttyS1"
echo 0 > "$sys/class/tty/ttyS0/type"   # unknown: no hardware behind it
echo 4 > "$sys/class/tty/ttyS1/type"   # a 16550A
: > "$dev/ttyS0"; : > "$dev/ttyS1"; : > "$dev/ttyUSB1"
ln -s ../../ttyUSB0 "$dev/serial/by-id/$sim_id"
ln -s ../../ttyUSB1 "$dev/serial/by-id/$other_id"
"$nbsim" --pty "$dev/ttyUSB0" > "$world/sim.out" 2> "$world/sim.err" &
sim=$!
trap 'kill $sim ${watch:-} 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ready $dev/ttyUSB0" "$world/sim.out" || fail "nbsim did not start: $(cat "$world/sim.err")"

# The world maps COM1..COM8 to dead paths: the user removes those mappings.
for n in 1 2 3 4 5 6 7 8; do "$nbctl" ports unmap COM$n; done
set +e
"$nbctl" ports unmap COM1 2>/dev/null; [ $? -eq 1 ] || fail "unmap of no mapping"
"$nbctl" ports unmap COM0 2>/dev/null; [ $? -eq 2 ] || fail "unmap COM0"
"$nbctl" ports map COM3 2>/dev/null; [ $? -eq 2 ] || fail "map without a device"
"$nbctl" ports frobnicate 2>/dev/null; [ $? -eq 2 ] || fail "unknown sub-command"
set -e

tab=$'\t'
expected="COM1${tab}$dev/ttyUSB0${tab}$sim_id${tab}ready
COM2${tab}$dev/ttyS1${tab}-${tab}ready
COM3${tab}$dev/ttyUSB1${tab}$other_id${tab}ready"
got=$("$nbctl" ports)
[ "$got" = "$expected" ] || fail "ports: $got"
# Remembered by their by-id names.
grep -q '^\[HKEY_CURRENT_USER\\Software\\Kemlo\\Ports\\Adapters\]' "$NBCAPI_USER_HIVE" || fail "no Adapters key"
grep -qx "\"$sim_id\"=dword:00000001" "$NBCAPI_USER_HIVE" || fail "sim adapter not remembered"
grep -qx "\"$other_id\"=dword:00000003" "$NBCAPI_USER_HIVE" || fail "other adapter not remembered"

# A session over the adapter's COM number: by number, and by the search.
ident='$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1'
[ "$("$nbctl" --port COM1 ident)" = "$ident" ] || fail "ident over COM1"
[ "$(NBCAPI_ANSWER=no "$nbctl" ident)" = "$ident" ] || fail "ident by the search"

# Held while another program has the link open.
"$nbctl" --port COM1 watch 60 > /dev/null 2> "$world/watch.err" &
watch=$!
for _ in $(seq 200); do grep -q '^watching' "$world/watch.err" 2>/dev/null && break; sleep 0.02; done
"$nbctl" ports | grep -qx "COM1${tab}$dev/ttyUSB0${tab}$sim_id${tab}held by another program" \
  || fail "held: $("$nbctl" ports)"
/usr/bin/python3 - "$("$nbctl" ports --json)" "$dev" "$sim_id" <<'PY' || fail "json"
import json, sys
ports, dev, sim_id = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
assert [p["port"] for p in ports] == ["COM1", "COM2", "COM3"], ports
first = ports[0]
assert first == {"port": "COM1", "number": 1, "device": dev + "/ttyUSB0", "by_id": sim_id,
                 "user_mapped": False, "present": True, "may_open": True, "group": "",
                 "held": True}, first
assert not ports[1]["held"] and ports[1]["by_id"] == ""
PY
kill $watch; wait $watch 2>/dev/null || true; watch=

# The user's mapping wins; the adapter's device is listed there only.
"$nbctl" ports map com5 "$dev/ttyUSB0"
expected="COM2${tab}$dev/ttyS1${tab}-${tab}ready
COM3${tab}$dev/ttyUSB1${tab}$other_id${tab}ready
COM5${tab}$dev/ttyUSB0${tab}$sim_id${tab}ready (mapped)"
got=$("$nbctl" ports)
[ "$got" = "$expected" ] || fail "after map: $got"
[ "$("$nbctl" --port COM5 ident)" = "$ident" ] || fail "ident over the mapped COM5"
"$nbctl" ports unmap COM5
# Back on its remembered number, also when it comes back on another index.
rm "$dev/serial/by-id/$sim_id" "$dev/ttyUSB1" "$dev/serial/by-id/$other_id"
mv "$dev/ttyUSB0" "$dev/ttyUSB4"
ln -s ../../ttyUSB4 "$dev/serial/by-id/$sim_id"
"$nbctl" ports | grep -qx "COM1${tab}$dev/ttyUSB4${tab}$sim_id${tab}ready" || fail "moved: $("$nbctl" ports)"
[ "$("$nbctl" --port COM1 ident)" = "$ident" ] || fail "ident over the moved adapter"

# Refused: an ordinary user outside the device's group is told which group to join.
if [ "$(id -u)" -eq 0 ] && [ -x /usr/bin/setpriv ] && getent group dialout > /dev/null; then
  tty=$(readlink -f "$dev/ttyUSB4")
  chgrp dialout "$tty"; chmod 0660 "$tty"; chmod -R a+rX "$world"
  got=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$nbctl" ports | grep '^COM1')
  [ "$got" = "COM1${tab}$dev/ttyUSB4${tab}$sim_id${tab}permission denied: add the user to group dialout" ] \
    || fail "refused: $got"
  got=$(setpriv --reuid=65534 --regid=65534 --groups dialout "$nbctl" ports | grep '^COM1')
  [ "$got" = "COM1${tab}$dev/ttyUSB4${tab}$sim_id${tab}ready" ] || fail "in dialout: $got"
else
  echo "permission part skipped: needs root, setpriv and group dialout"
fi
echo ok
