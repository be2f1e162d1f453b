#!/usr/bin/env bash
# moh_same_bytes_test.sh MOH_ALAW_EXE LINUX_NBCTL: the Windows build turns a
# wave file into the same music-on-hold bytes as the Linux build, for waves
# that take each step of the path (downmix, resampling, both output rates).
# The waves are made by sox (an independent program), repeatably (-R).
set -euo pipefail
exe=$1
nbctl=$2
here=$(cd "$(dirname "$0")/../support/wine" && pwd)
if [ ! -x "$nbctl" ]; then
  echo "no Linux nbctl at $nbctl (scripts/build.sh gcc builds it)" >&2
  exit 1
fi
work=$PWD
status=0
make_wave() {  # NAME SOX-OUTPUT-OPTIONS...
  local name=$1; shift
  sox -R -n "$@" "$work/$name.wav" synth 3 sine 300-3400 sine 440 gain -3
}
make_wave stereo44k -r 44100 -c 2 -b 16
make_wave mono16k -r 16000 -c 1 -b 16
make_wave float22k -r 22050 -c 2 -e floating-point -b 32
for wave in stereo44k mono16k float22k; do
  for rate in "" --4khz; do
    "$nbctl" moh alaw "$work/$wave.wav" "$work/$wave$rate.linux" $rate >/dev/null
    "$here/run.sh" "$exe" "$work/$wave.wav" "$work/$wave$rate.windows" $rate >/dev/null
    if ! cmp "$work/$wave$rate.linux" "$work/$wave$rate.windows"; then
      echo "FAIL: $wave ${rate:-8 kHz}: the bytes differ" >&2
      status=1
    elif [ ! -s "$work/$wave$rate.linux" ]; then
      echo "FAIL: $wave ${rate:-8 kHz}: no bytes at all" >&2
      status=1
    else
      echo "ok: $wave ${rate:-8 kHz}: $(stat -c %s "$work/$wave$rate.linux") bytes the same"
    fi
  done
done
exit $status
