#!/usr/bin/env bash
# scripts/fuzz-long.sh [SECONDS] [PARALLEL]: runs every fuzz target of the
# ASan build for SECONDS each (default 900), PARALLEL at a time (default: the
# number of cores), each on a private copy of its seeds, and prints the
# executions per target. Crashes, hangs and leaks end a target with a
# non-zero status and its reproducer stays in build/fuzz-long/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-900}
parallel=${2:-$(nproc)}
scripts/install-deps.sh
scripts/build.sh asan
top=$PWD
out=$top/build/fuzz-long
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

run_one() {
  local bin=$1 seconds=$2 out=$3 top=$4
  local name
  name=$(basename "$bin")
  local target=${name#fuzz_}
  mkdir -p "$out/$name"
  if NB_FUZZ_ARTIFACTS="$out/$name/" "$top/tests/fuzz/run_fuzzer.sh" "$top/$bin" \
        "$top/tests/fuzz/seeds/$target" "$seconds" > "$out/$name/log.txt" 2>&1; then
    echo "ok" > "$out/$name/status"
  else
    echo "FAILED" > "$out/$name/status"
  fi
}
export -f run_one

find build/asan/tests/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort |
  xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out" "$top"

status=0
printf '%-18s %-7s %14s %10s\n' target result executions exec/s
for dir in "$out"/fuzz_*; do
  name=$(basename "$dir")
  result=$(cat "$dir/status")
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/log.txt" | awk '{print $2}' | tail -1)
  rate=$(( ${execs:-0} / seconds ))
  printf '%-18s %-7s %14s %10s\n' "${name#fuzz_}" "$result" "${execs:-?}" "${rate:-?}"
  [ "$result" = ok ] || status=1
done
exit $status
