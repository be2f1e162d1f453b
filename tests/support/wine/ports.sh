#!/usr/bin/env bash
# ports.sh [COMn=PATH ...]: points the test prefix's serial ports at PATH
# (HKLM\Software\Wine\Ports, the only mapping Wine keeps: its dosdevices links
# are rewritten from it at start) and restarts the wineserver so the mapping
# takes. Ports not named point at build/wine-dev/COMn, where no device exists.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
declare -A map
for arg in "$@"; do
  map[${arg%%=*}]=${arg#*=}
done
dead=$(dirname "$WINEPREFIX")/wine-dev
mkdir -p "$dead"
for n in 1 2 3 4 5 6 7 8; do
  path=${map[COM$n]:-$dead/COM$n}
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$path" /f \
    </dev/null >/dev/null 2>&1
done
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
"$here/start.sh"
