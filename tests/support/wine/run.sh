#!/usr/bin/env bash
# run.sh PROGRAM.exe [ARGS...]: runs a Windows program of the build under
# Wine in the test prefix (CMAKE_CROSSCOMPILING_EMULATOR of the Windows
# builds, so CTest and gtest_discover_tests run the .exe files through it).
# Standard streams pass through; the exit status is the program's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$here/start.sh"
# Outside a private world (a test program run by CTest itself), the Linux
# side gets an empty HOME, so Debian's libcapi20 behind Wine's capi2032.dll
# finds no configuration of the user's.
if [ -z "${NBCAPI_WORLD:-}" ]; then
  export HOME=$(dirname "$WINEPREFIX")/wine-home
  mkdir -p "$HOME"
fi
exec wine "$@"
