#!/usr/bin/env bash
# with_nbsim.sh DIR COMMAND...: runs COMMAND (inside a private world) against
# the simulator nbsim_start.sh runs in DIR: its .capi20rc in the world's HOME
# (Wine's capi2032.dll reaches it through Debian's libcapi20), NBSIM_CONTROL
# naming its control socket (nbsim --ctl NBSIM_CONTROL COMMAND drives it).
set -euo pipefail
dir=$1; shift
if [ ! -S "$dir/control" ]; then
  echo "with_nbsim: no simulator in $dir (the fixture wine_nbsim starts it)" >&2
  exit 1
fi
cp "$dir/.capi20rc" "$HOME/.capi20rc"
export NBSIM_CONTROL=$dir/control
exec "$@"
