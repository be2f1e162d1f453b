#!/usr/bin/env bash
# What the open configurator costs while nobody uses it, beside a bare Swing
# window of the same size measured in the same run on the same display:
# CPU clock ticks (utime + stime of /proc/PID/stat) of each JVM over SECONDS
# once both sit idle, and their ratio. A benchmark, not a test.
#
# Usage: tests/bench/configurator_idle.sh [SECONDS [PAGE]]   (default 60, system)
# Uses build/gcc (scripts/build.sh gcc first).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/gcc
seconds=${1:-60} page=${2:-system}
[ -f "$build/java/nbcapi-tests.jar" ] || { echo "build/gcc is missing: scripts/build.sh gcc" >&2; exit 2; }
if [ -z "${NBCAPI_WORLD:-}" ]; then
  exec env NBSIM_PATH="$build/sim/nbsim" tests/support/run_in_world.sh \
    xvfb-run -a -s "-screen 0 1024x768x24" "$root/tests/bench/configurator_idle.sh" "$@"
fi

classes=$build/java/System.jar:$build/java/nbcapi-tests.jar:/usr/share/java/junit-platform-console-standalone.jar
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
"$NBSIM_PATH" --pty "$NBCAPI_WORLD/dev/COM1" > "$NBCAPI_WORLD/sim.out" 2> "$NBCAPI_WORLD/sim.err" &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready ' "$NBCAPI_WORLD/sim.out" 2>/dev/null && break; sleep 0.05; done

start() {  # start NAME ARGS...: an IdleWindow JVM; its pid in $NAME_pid once it is ready
  local name=$1; shift
  java -Djava.library.path="$build/nbcapi/jni" -cp "$classes" IdleWindow "$@" \
    > "$NBCAPI_WORLD/$name.out" 2> "$NBCAPI_WORLD/$name.err" &
  local pid=$!
  pids+=($pid)
  for _ in $(seq 600); do grep -q '^ready' "$NBCAPI_WORLD/$name.out" && break; sleep 0.1; done
  grep -q '^ready' "$NBCAPI_WORLD/$name.out" || { cat "$NBCAPI_WORLD/$name.err" >&2; exit 1; }
  eval "${name}_pid=$pid"
}
ticks() {  # utime + stime (fields 14 and 15; the name in field 2 holds no blank here)
  awk '{print $14 + $15}' "/proc/$1/stat"
}
start configurator configurator "$page"
start bare bare
sleep 5  # the last of the start's work (class loading, the JIT) settles
c0=$(ticks "$configurator_pid") b0=$(ticks "$bare_pid")
sleep "$seconds"
c1=$(ticks "$configurator_pid") b1=$(ticks "$bare_pid")
c=$((c1 - c0)) b=$((b1 - b0))
echo "idle for $seconds s, page $page, clock ticks of $(getconf CLK_TCK) per second:"
echo "configurator: $c"
echo "bare window:  $b"
awk -v c="$c" -v b="$b" 'BEGIN { printf "ratio:        %.1f\n", (b > 0 ? c / b : c) }'
