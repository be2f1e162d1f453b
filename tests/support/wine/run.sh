#!/usr/bin/env bash
# run.sh PROGRAM.exe [ARGS...]: runs a Windows program of the build under
# Wine in the test prefix (CMAKE_CROSSCOMPILING_EMULATOR of the Windows
# builds, so CTest and gtest_discover_tests run the .exe files through it).
# Standard streams pass through; the exit status is the program's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$here/start.sh"
exec wine "$@"
