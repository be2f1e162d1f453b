#!/usr/bin/env bash
# scripts/screenshots.sh [FOLDER]: a screenshot of every page of the
# configurator at 1024x768, on a virtual display against the simulator, into
# FOLDER (default docs/screenshots/), and of the connect window with its port
# list (connect.png, ports.png) over a device tree of serial adapters.
# SHOT_LANG=de takes the German texts, SHOT_SIZE=800x600 another screen size,
# SHOT_SCALE=2 draws at 200 % (-Dsun.java2d.uiScale=2) on a screen twice as
# large in device pixels.
# Uses build/gcc (built first when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/gcc
out=$(realpath -m "${1:-docs/screenshots}")
[ -f "$build/java/nbcapi-tests.jar" ] || scripts/build.sh gcc
mkdir -p "$out"
export NBSIM_PATH=$build/sim/nbsim NBCAPI_TIME_SCALE=${NBCAPI_TIME_SCALE:-0.1}
lang=${SHOT_LANG:-en}
size=${SHOT_SIZE:-1024x768}
scale=${SHOT_SCALE:-1}
screen="$((${size%x*} * scale))x$((${size#*x} * scale))x24"
for program in Screenshots ConnectScreenshots; do
  tests/support/run_in_world.sh xvfb-run -a -s "-screen 0 $screen" \
    java -Duser.language="$lang" -Dsun.java2d.uiScale="$scale" -Djava.library.path="$build/nbcapi/jni" \
    -cp "$build/java/System.jar:$build/java/nbcapi-tests.jar:/usr/share/java/junit-platform-console-standalone.jar" \
    "$program" "$out"
done
