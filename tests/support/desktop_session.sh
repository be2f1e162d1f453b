#!/usr/bin/env bash
# desktop_session.sh [--a11y] COMMAND ARG...: runs COMMAND on a desktop of its
# own inside the private world: a D-Bus session bus (dbus-run-session), a
# virtual display (Xvfb, 1024x768), a real notification daemon (dunst) on it
# with dbus-monitor writing every Notify call to $NBCAPI_WORLD/notify.log,
# and with --a11y the accessibility bus (at-spi-bus-launcher). Ends them all
# when COMMAND ends, with its exit status.
#
# Sourced (". desktop_session.sh" with NB_DESKTOP_FUNCTIONS=1) it only defines
# `notified N`: application, icon, summary and body of the N-th Notify call,
# one a line, waiting up to 10 s for it.
set -euo pipefail
notified() {
  local log=${NBCAPI_WORLD:?}/notify.log
  for _ in $(seq 200); do
    [ "$(grep -c 'member=Notify' "$log" 2>/dev/null)" -ge "$1" ] && break
    sleep 0.05
  done
  awk '/member=Notify/ {n++; k = 0}
       n == '"$1"' && /^ +string "/ && k < 4 {k++; sub(/^ +string "/, ""); sub(/"$/, ""); print}' \
    "$log"
}
[ -z "${NB_DESKTOP_FUNCTIONS:-}" ] || return 0

fail() { echo "desktop_session: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
a11y=
if [ "${1:-}" = --a11y ]; then a11y=1; shift; fi
for tool in dbus-run-session dbus-monitor dbus-send dunst Xvfb; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
if [ -z "${NB_DESKTOP_SESSION:-}" ]; then
  exec env NB_DESKTOP_SESSION=1 dbus-run-session -- "$0" ${a11y:+--a11y} "$@"
fi

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3> "$world/display" 2> "$world/xvfb.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$world/display" ] && break; sleep 0.05; done
[ -s "$world/display" ] || fail "Xvfb did not start: $(cat "$world/xvfb.err")"
export DISPLAY=:$(cat "$world/display")
dunst > "$world/dunst.out" 2>&1 &
pids+=($!)
# Asked without activating it: an activated daemon would not know the display.
owned() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null | grep -q true
}
for _ in $(seq 100); do owned org.freedesktop.Notifications && break; sleep 0.05; done
owned org.freedesktop.Notifications || fail "dunst did not take the bus: $(cat "$world/dunst.out")"
dbus-monitor "interface=org.freedesktop.Notifications,member=Notify" > "$world/notify.log" 2>&1 &
pids+=($!)
if [ -n "$a11y" ]; then
  launcher=/usr/libexec/at-spi-bus-launcher
  [ -x "$launcher" ] || fail "$launcher is missing (package at-spi2-core)"
  "$launcher" --launch-immediately > "$world/at-spi.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do owned org.a11y.Bus && break; sleep 0.05; done
  owned org.a11y.Bus || fail "the accessibility bus did not start: $(cat "$world/at-spi.out")"
fi
set +e
"$@"
rc=$?
exit $rc
