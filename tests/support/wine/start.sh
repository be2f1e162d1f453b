#!/usr/bin/env bash
# start.sh: makes the test prefix (build/wine) on first use and starts its
# wineserver as a persistent server, then wineboot, both detached from the
# caller's standard streams: Wine's helper processes would otherwise inherit
# CTest's pipes and each test would wait for them (2.5 s a test, cold). Cheap
# when the server already runs. A new prefix's serial ports point at paths
# where no device exists, so no test reaches a real serial line.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
nb_wine_lock
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
  nb_wine_set_ports
fi
nb_wine_serve
