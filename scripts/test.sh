#!/usr/bin/env bash
# Builds and runs every test of the project on a Debian 12 machine:
#   1. g++: the Debian package (build/nbcapi_VERSION_ARCH.deb), every test,
#      the JUnit suites and the demo script
#   2. clang with ASan and UBSan: the C++ tests and a short run of every fuzz target
#   3. clang with TSan: the threaded C++ tests
#   4. and 5. MinGW-w64 for 32-bit and 64-bit Windows: NbCapi.dll, the
#      portable suites and the Windows twins' tests under Wine
# Each part's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

status=0
# Timing-sensitive tests wait with tolerance windows; on a machine loaded by
# other work one may still miss its window. Such a test is run once more, and
# only a test that fails twice fails the run (CTest reports both tries).
run_ctest() {
  local kind=$1; shift
  echo "=== tests: $kind ==="
  ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 300 \
    --repeat until-pass:2 "$@" || status=1
}

times=()
part_start=$SECONDS
part_done() {
  times+=("$(printf '%-6s %3d:%02d' "$1" $(((SECONDS - part_start) / 60)) $(((SECONDS - part_start) % 60)))")
  part_start=$SECONDS
}

scripts/build.sh gcc
echo "=== package ==="
scripts/package.sh build/gcc build || status=1
run_ctest gcc
part_done gcc
scripts/build.sh asan
run_ctest asan
part_done asan
scripts/build.sh tsan
run_ctest tsan -L threaded
part_done tsan
# The Windows builds use the gcc build's nbsim and nbctl; their tests share
# one Wine prefix (build/wine), so one build's tests run after the other's.
for kind in win32 win64; do
  scripts/build.sh $kind
  run_ctest $kind
  part_done $kind
done
echo "=== Windows package ==="
{ scripts/package-windows.sh build && tests/package/windows_package_test.sh build; } || status=1
part_done winpkg
tests/support/wine/stop.sh

echo "=== time of each part (build and tests) ==="
printf '%s\n' "${times[@]}"

if [ $status -ne 0 ]; then
  echo "some tests failed" >&2
fi
exit $status
