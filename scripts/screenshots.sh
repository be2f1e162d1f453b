#!/usr/bin/env bash
# scripts/screenshots.sh [FOLDER]: a screenshot of every page of the
# configurator at 1024x768, on a virtual display against the simulator, into
# FOLDER (default docs/screenshots/). SHOT_LANG=de takes the German texts,
# SHOT_SIZE=800x600 another screen size.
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
tests/support/run_in_world.sh xvfb-run -a -s "-screen 0 ${size}x24" \
  java -Duser.language="$lang" -Djava.library.path="$build/nbcapi/jni" \
  -cp "$build/java/System.jar:$build/java/nbcapi-tests.jar:/usr/share/java/junit-platform-console-standalone.jar" \
  Screenshots "$out"
