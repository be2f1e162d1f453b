#!/usr/bin/env bash
# run_fuzzer.sh BINARY SEED_DIR SECONDS: runs a libFuzzer target for a fixed
# time on a private copy of its seeds, inside a temporary world. Reproducers
# of a failure go to NB_FUZZ_ARTIFACTS (a folder ending in /) when set.
set -euo pipefail
bin=$1 seeds=$2 seconds=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/nbfuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/home"
if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/corpus/"; fi
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export NBCAPI_USER_HIVE=$work/user.reg NBCAPI_MACHINE_HIVE=$work/machine.reg NBCAPI_CAPI_LIBRARY=
export NBCAPI_DEV_ROOT=$work/dev NBCAPI_SYS_ROOT=$work/sys
cd "$work"
"$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="${NB_FUZZ_ARTIFACTS:-$work/}" corpus
