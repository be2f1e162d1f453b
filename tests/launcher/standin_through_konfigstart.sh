#!/usr/bin/env bash
# standin_through_konfigstart.sh PREFIX STANDIN_JAR: a configurator written
# elsewhere (the stand-in: its own NbCapi class, nothing of ours on its class
# path) started by PREFIX/bin/konfigstart from its installation directory,
# against PREFIX/bin/nbsim on COM1 of the private world. Twice:
#   system   JRE_1.3.1_09/bin/java is the system's Java
#   foreign  JRE_1.3.1_09/bin/java is a few bytes of no Linux program; the
#            system's Java (found in /usr/bin, JAVA_HOME unset) runs it
# Each time konfigstart ends with 0, and the stand-in initialises, identifies
# the device, reads the CLIP/CLIR record set beforehand and ends with the
# specified results (its exit status 0).
set -euo pipefail
prefix=$1 jar=$2
here=$(cd "$(dirname "$0")" && pwd)
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
fail() { echo "FAIL: $*" >&2; exit 1; }
unset DISPLAY WAYLAND_DISPLAY JAVA_HOME LD_LIBRARY_PATH CLASSPATH
export NBCAPI_ANSWER=no

"$prefix/bin/nbsim" --pty "$world/dev/COM1" > "$world/sim.out" 2> "$world/sim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 200); do grep -q '^ready ' "$world/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "^ready $world/dev/COM1" "$world/sim.out" || fail "nbsim did not start: $(cat "$world/sim.err")"
"$prefix/bin/nbctl" --port COM1 set clipclir '{"CLIP":[1,0,1,1],"CLIR":[0,1,0,0]}'

printf 'MZ\x90\x00\x03\x00\x00\x00' > "$world/foreign.exe"
chmod +x "$world/foreign.exe"
for runtime in system foreign; do
  inst=$world/inst-$runtime
  out=$world/out-$runtime.txt
  if [ $runtime = system ]; then
    STANDIN_JAR=$jar "$here/../standin/make_install_dir.sh" "$inst"
  else
    STANDIN_JAR=$jar "$here/../standin/make_install_dir.sh" "$inst" "$world/foreign.exe"
  fi
  status=$(cd "$inst" && /usr/bin/python3 "$here/run_detached.py" 120 "$out" "$prefix/bin/konfigstart")
  [ "$status" = "$(printf 'launcher=0\nstarted=0')" ] || fail "$runtime: $status; output: $(cat "$out")"
  for line in "InitPort 0" "SetAnzahlNebenstellen 0" "Exit -1"; do
    grep -qx "$line" "$out" || fail "$runtime: no line '$line' in: $(cat "$out")"
  done
  grep -q '^Ident 0 .*29\.03\.31' "$out" || fail "$runtime: identification: $(cat "$out")"
  grep -q '^GetClipClir 0 clip=1011 clir=0100 ' "$out" || fail "$runtime: CLIP/CLIR: $(cat "$out")"
  if [ $runtime = foreign ]; then
    grep -q "JRE_1.3.1_09/bin/java: .*; starting /usr/bin/java$" "$out" || fail "fallback not reported: $(cat "$out")"
  fi
done
echo ok
