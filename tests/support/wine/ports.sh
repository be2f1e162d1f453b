#!/usr/bin/env bash
# ports.sh [COMn=PATH ...]: points the test prefix's serial ports at PATH
# (HKLM\Software\Wine\Ports, the only mapping Wine keeps: its dosdevices links
# are rewritten from it at start) and restarts the wineserver so the mapping
# takes; ports not named point at build/wine-dev/COMn, where no device
# exists. Ends every Wine process of the prefix: call it only while no test
# runs under Wine (the fixture that calls it runs alone).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
nb_wine_lock
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
nb_wine_set_ports "$@"
nb_wine_serve
