#!/usr/bin/env bash
# The demo: the whole chain as a user runs it, against the simulated
# telephone system.
#
#   konfigstart -> java -jar System.jar -> libNbCapi.so -> COM1 -> nbsim
#
# It installs the build into a temporary prefix, lays the configurator's
# installation directory out there (JRE_1.3.1_09/bin/java is the system's
# Java), maps COM1 to the simulator's pseudo-terminal in a private registry
# hive, starts konfigstart, lets the simulator ring an extension and report a
# charge while the configurator waits for reports, and shows what the
# configurator printed: the device identified, its configuration, the
# incoming call and the connection.
#
# NB_DEMO_NO_BUILD=1 uses the existing build/gcc (as the test command does).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${NB_DEMO_NO_BUILD:-}" != 1 ]; then
  scripts/install-deps.sh
  scripts/build.sh gcc
fi
build=${NB_DEMO_BUILD:-$root/build/gcc}

demo=$(mktemp -d "${TMPDIR:-/tmp}/nbdemo-XXXXXX")
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "${NBCAPI_KEEP_DEMO:-}" ] || rm -rf "$demo"
}
trap cleanup EXIT

echo "--- installing into $demo/prefix"
cmake --install "$build" --prefix "$demo/prefix" > "$demo/install.log"
prefix=$demo/prefix
inst=$prefix/share/nbcapi

# The private world: folders, hives and the COM mapping.
world=$demo/world
mkdir -p "$world/home" "$world/config" "$world/data" "$world/machine" "$world/dev"
export HOME=$world/home XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data
export NBCAPI_USER_HIVE=$world/config/registry.reg NBCAPI_MACHINE_HIVE=$world/machine/registry.reg
export NBCAPI_CAPI_LIBRARY=
export NBCAPI_DEV_ROOT=$world/dev NBCAPI_SYS_ROOT=$world/sys
export NBCAPI_ANSWER=${NBCAPI_ANSWER:-no}
{
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kemlo\\Ports]\n'
  for n in 1 2 3 4 5 6 7 8; do printf '"COM%d"="%s/dev/COM%d"\n' "$n" "$world" "$n"; done
  printf '\n'
} > "$NBCAPI_USER_HIVE"

# The Java runtime the launcher expects beside System.jar: the system's Java,
# wrapped so that the demo sees the configurator's output and its end.
java_bin=$(command -v java)
mkdir -p "$inst/JRE_1.3.1_09/bin"
cat > "$inst/JRE_1.3.1_09/bin/java" <<SH
#!/bin/sh
echo \$\$ > "$demo/configurator.pid"
"$java_bin" -Djava.awt.headless=true "\$@" > "$demo/configurator.log" 2>&1
echo \$? > "$demo/configurator.status"
SH
chmod +x "$inst/JRE_1.3.1_09/bin/java"

sim_control() {
  /usr/bin/python3 - "$world/sim.ctl" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall((sys.argv[2] + "\n").encode())
reply = b""
while not reply.endswith(b"\n"):
    chunk = s.recv(4096)
    if not chunk:
        break
    reply += chunk
print(reply.decode().strip())
PY
}

echo "--- starting the simulated telephone system on COM1"
"$prefix/bin/nbsim" --pty "$world/dev/COM1" --control "$world/sim.ctl" \
    > "$demo/nbsim.out" 2> "$demo/nbsim.err" &
sim_pid=$!
for _ in $(seq 200); do grep -q '^ready ' "$demo/nbsim.out" 2>/dev/null && break; sleep 0.05; done
grep -q '^ready ' "$demo/nbsim.out" || { cat "$demo/nbsim.err"; echo "nbsim did not start" >&2; exit 1; }
cat "$demo/nbsim.out"

echo "--- konfigstart (from the installation directory)"
(cd "$inst" && "$prefix/bin/konfigstart")
echo "konfigstart ended with $? at once; the configurator runs on its own"

# While the configurator waits for the device's reports: a call and a charge.
for _ in $(seq 600); do
  grep -q "Warte 5 s" "$demo/configurator.log" 2>/dev/null && break
  [ -f "$demo/configurator.status" ] && break
  sleep 0.1
done
echo "--- the simulator rings extension 2 and reports a charge"
sim_control "ring 1 0301234567"
sim_control "charge 1 0891234 4 125"
sim_control "idle 1"

for _ in $(seq 600); do [ -f "$demo/configurator.status" ] && break; sleep 0.1; done
echo "--- what the configurator showed"
cat "$demo/configurator.log"
status=$(cat "$demo/configurator.status" 2>/dev/null || echo 1)
grep -q "0301234567" "$demo/configurator.log" || { echo "the call is missing" >&2; status=1; }
grep -q "0891234" "$demo/configurator.log" || { echo "the connection is missing" >&2; status=1; }
exit "$status"
