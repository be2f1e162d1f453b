# Sourced by the harness scripts: where the test prefix lives and how Wine is
# run for tests. NB_WINE_PREFIX may name another prefix (default build/wine of
# this tree).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${NB_WINE_PREFIX:-$(cd "$here/../../.." && pwd)/build/wine}
# 64-bit prefix: runs the 32-bit and the 64-bit programs alike.
export WINEARCH=win64
# Quiet unless asked: WINEDEBUG=-all also hides a missing DLL (exit 53), so a
# program that dies silently is worth a run with NB_WINEDEBUG=err+all.
export WINEDEBUG=${NB_WINEDEBUG:--all}
# No desktop integration, no Mono or Gecko installer dialogs on first start.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}
export DISPLAY=${NB_WINE_DISPLAY:-}
