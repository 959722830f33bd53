#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs
# each one briefly over its seed corpus. Any crash, sanitizer report, leak,
# out-of-memory or hang fails the run.
#   scripts/fuzz-smoke.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/fuzz-lib.sh
seconds=${1:-20}
[ $# -gt 0 ] && shift

fuzz_build
fuzz_environment
targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < <(fuzz_all_targets)

failed=()
for target in "${targets[@]}"; do
  # A fresh corpus each run: the seeds only.
  corpus=build-fuzz/corpus/$target
  rm -rf "$corpus"
  fuzz_seed_corpus "$target" "$corpus"
  echo "fuzz-smoke: $target (${seconds}s)"
  log=build-fuzz/$target.log
  # shellcheck disable=SC2046
  if "build-fuzz/fuzz/${target}_fuzzer" $(fuzz_options "$target") -max_total_time="$seconds" \
     -artifact_prefix="build-fuzz/$target-" "$corpus" >"$log" 2>&1; then
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$log" | tail -2 || true
  else
    echo "fuzz-smoke: $target found a fault; see $log and build-fuzz/$target-*" >&2
    tail -40 "$log" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz-smoke: faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz-smoke: every target ran clean"
