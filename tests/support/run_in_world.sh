#!/usr/bin/env bash
# run_in_world.sh COMMAND...: runs COMMAND inside a private world, as the C++
# test main does for its tests: a temporary folder holds HOME, the XDG folders
# and both hives; CAPI is off (NBCAPI_CAPI_LIBRARY empty) unless the caller set
# NBCAPI_WORLD_CAPI_LIBRARY; COM1..COM8 map to $NBCAPI_WORLD/dev/COMn, where no
# device exists until a simulator puts its pseudo-terminal link there.
set -euo pipefail
world=$(mktemp -d "${TMPDIR:-/tmp}/nbworld-XXXXXX")
cleanup() { [ -n "${NBCAPI_KEEP_WORLD:-}" ] || rm -rf "$world"; }
trap cleanup EXIT
mkdir -p "$world/home" "$world/config" "$world/data" "$world/state" "$world/machine" "$world/dev" "$world/sys"
export NBCAPI_WORLD=$world
export HOME=$world/home XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data
export XDG_STATE_HOME=$world/state
export NBCAPI_USER_HIVE=$world/config/registry.reg
export NBCAPI_MACHINE_HIVE=$world/machine/registry.reg
# Automatic COM numbering sees these trees, not the real /dev and /sys.
export NBCAPI_DEV_ROOT=$world/dev NBCAPI_SYS_ROOT=$world/sys
export NBCAPI_CAPI_LIBRARY=${NBCAPI_WORLD_CAPI_LIBRARY:-}
# No test reaches a desktop's session bus, nor starts one (D-Bus autolaunch on
# the display): desktop_session.sh gives a test a bus and daemons of its own.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$world/no-session-bus
{
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kemlo\\Ports]\n'
  for n in 1 2 3 4 5 6 7 8; do printf '"COM%d"="%s/dev/COM%d"\n' "$n" "$world" "$n"; done
  printf '\n'
} > "$NBCAPI_USER_HIVE"
cd "$world"
"$@"
