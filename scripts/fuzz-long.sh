#!/usr/bin/env bash
# A long fuzz run of one target: RUNS executions on a corpus kept in
# build-fuzz/long/<target> (seeded on the first run, grown by every run).
# Prints libFuzzer's final statistics; a fault leaves its input as
# build-fuzz/long/<target>-crash-* (or leak-, oom-, timeout-) and fails.
#   scripts/fuzz-long.sh TARGET RUNS
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/fuzz-lib.sh
if [ $# -ne 2 ]; then
  echo "usage: scripts/fuzz-long.sh TARGET RUNS" >&2
  exit 2
fi
target=$1
runs=$2

[ -x "build-fuzz/fuzz/${target}_fuzzer" ] || fuzz_build
fuzz_environment
corpus=build-fuzz/long/$target
[ -d "$corpus" ] || fuzz_seed_corpus "$target" "$corpus"
log=build-fuzz/long/$target.log
# shellcheck disable=SC2046
"build-fuzz/fuzz/${target}_fuzzer" $(fuzz_options "$target") -runs="$runs" \
  -artifact_prefix="build-fuzz/long/$target-" "$corpus" >"$log" 2>&1 || {
  echo "fuzz-long: $target found a fault; see $log" >&2
  tail -40 "$log" >&2
  exit 1
}
grep -E '^#[0-9]+.*DONE|stat::' "$log"
