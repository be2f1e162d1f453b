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

# Holds the prefix's lock (descriptor 9) until the calling script ends; Wine's
# processes, which outlive the script, are started without it.
nb_wine_lock() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
}

# The persistent server (a second one for the prefix exits at once) and the
# prefix's services.
nb_wine_serve() {
  wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
  wineboot </dev/null >/dev/null 2>&1 9>&- || true
}

# nb_wine_set_ports [COMn=PATH ...]: the port mapping, then a server stop so
# that the next start reads it.
nb_wine_set_ports() {
  local -A map=()
  local arg n path dead
  for arg in "$@"; do map[${arg%%=*}]=${arg#*=}; done
  dead=$(dirname "$WINEPREFIX")/wine-dev
  mkdir -p "$dead"
  for n in 1 2 3 4 5 6 7 8; do
    path=${map[COM$n]:-$dead/COM$n}
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$path" /f \
      </dev/null >/dev/null 2>&1 9>&-
  done
  wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
  wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
}
