#!/usr/bin/env bash
# dropin_install_test.sh BUILD STANDIN_JAR: a configurator written elsewhere
# runs through konfigstart from a fresh `cmake --install` into a prefix of the
# private world (see standin_through_konfigstart.sh).
set -euo pipefail
build=$1 jar=$2
prefix=${NBCAPI_WORLD:?run inside run_in_world.sh}/prefix
cmake --install "$build" --prefix "$prefix" > "$NBCAPI_WORLD/install.log"
exec "$(dirname "$0")/standin_through_konfigstart.sh" "$prefix" "$jar"
