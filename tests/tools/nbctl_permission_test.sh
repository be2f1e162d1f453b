#!/usr/bin/env bash
# nbctl as an ordinary user whose COM device belongs to group dialout: one
# line says why it cannot be opened and what to do; in that group the same
# command reaches the device. Needs root (to change users) and setpriv.
set -euo pipefail
nbctl=$1 nbsim=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/bin/setpriv ] || ! getent group dialout >/dev/null; then
  echo "skipped: needs root, setpriv and group dialout"
  exit 0
fi

"$nbsim" --pty "$world/dev/COM1" > "$world/sim.out" 2> "$world/sim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ready $world/dev/COM1" "$world/sim.out" || fail "nbsim did not start: $(cat "$world/sim.err")"

# The device as a serial port is on Debian: root:dialout, rw for both.
tty=$(readlink -f "$world/dev/COM1")
chgrp dialout "$tty"
chmod 0660 "$tty"
chmod -R a+rX "$world"
as_user() { setpriv --reuid=65534 --regid=65534 "$@"; }

set +e
err=$(as_user --clear-groups "$nbctl" --port COM1 ident 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" -eq 1 ] || fail "--port: exit status $rc"
[ "$err" = "nbctl: permission denied on $world/dev/COM1: add the user to group dialout" ] \
  || fail "--port: $err"

# The search says so after finding nothing.
set +e
err=$(NBCAPI_ANSWER=no as_user --clear-groups "$nbctl" ident 2>&1 >/dev/null); rc=$?
set -e
[ "$rc" -eq 1 ] || fail "search: exit status $rc"
[ "$(printf '%s\n' "$err" | tail -1)" = "nbctl: permission denied on $world/dev/COM1: add the user to group dialout" ] \
  || fail "search: $err"

# The advice holds: in group dialout the same user reaches the device.
text=$(as_user --groups dialout "$nbctl" --port COM1 ident) || fail "in group dialout: exit status $?"
case "$text" in '$Type: '*) ;; *) fail "in group dialout: $text" ;; esac
echo ok
