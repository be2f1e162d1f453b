#!/usr/bin/env bash
# scripts/build.sh KIND: configures (once) and builds one of the three build
# kinds into build/KIND.
#   gcc   g++, optimised with debug information; everything, Java included
#   asan  clang with AddressSanitizer, UndefinedBehaviorSanitizer, the fuzz
#         targets and -Wthread-safety
#   tsan  clang with ThreadSanitizer; only the threaded tests
#   win32 NbCapi.dll and the portable tests for 32-bit Windows (MinGW-w64 i686)
#   win64 the same for 64-bit Windows (x86_64); both tested under Wine
# NB_CONFIGURE_OPTIONS: further CMake options for the first configure (for
# example "-DBUILD_TESTING=OFF" for a build of only what is shipped).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/build.sh gcc|asan|tsan|win32|win64}
jobs=${JOBS:-$(nproc)}
# The JDK that javac on PATH belongs to; FindJNI needs it named.
if [ -z "${JAVA_HOME:-}" ] && command -v javac >/dev/null; then
  JAVA_HOME=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
  export JAVA_HOME
fi
case "$kind" in
  gcc)  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  asan) opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DNB_SANITIZE=address -DNB_JAVA=OFF -DNB_BENCH=OFF) ;;
  tsan) opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DNB_SANITIZE=thread -DNB_JAVA=OFF -DNB_BENCH=OFF) ;;
  win32|win64)
        arch=$([ "$kind" = win32 ] && echo i686 || echo x86_64)
        opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
              -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$arch.cmake" -DNB_BENCH=OFF) ;;
  *) echo "unknown build kind $kind" >&2; exit 2 ;;
esac
case "$kind" in
  # libsndfile and libsoxr for the target, built once into build/audio/.
  win32|win64) JOBS=$jobs scripts/cross-audio.sh "$arch" ;;
esac
if [ ! -f "build/$kind/build.ninja" ]; then
  # shellcheck disable=SC2086  # several options in one variable
  cmake -S . -B "build/$kind" -G Ninja "${opts[@]}" ${NB_CONFIGURE_OPTIONS:-}
fi
cmake --build "build/$kind" -j "$jobs"
