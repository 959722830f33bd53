#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs
# each one briefly over its seed corpus. Any crash, sanitizer report, leak,
# out-of-memory or hang fails the run.
#   scripts/fuzz-smoke.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-20}
[ $# -gt 0 ] && shift
# The shared test images, where CMake looks for them by default (next to the
# checkout, or next to the folder of worktrees).
testdata=${CORVALA_TESTDATA_DIR:-}
if [ -z "$testdata" ]; then
  testdata=$root/../shared/testdata
  [ -d "$testdata" ] || testdata=$root/../../shared/testdata
fi
testdata=$(cd "$testdata" 2>/dev/null && pwd || echo "$testdata")
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVALA_WERROR="$werror" -DCORVALA_BUILD_FUZZERS=ON -DCORVALA_SANITIZE=ON \
  -DCORVALA_BUILD_APP=OFF -DCORVALA_BUILD_TESTS=OFF -DCORVALA_BUILD_BENCHMARKS=OFF \
  -DCORVALA_TESTDATA_DIR="$testdata" >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"

# The format whose dictionary a target uses.
dictionary() {
  case $1 in
    tiffjpeg) echo jpeg ;;
    *) echo "$1" ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/*.seeds; do
    targets+=("$(basename "$seeds" .seeds)")
  done
fi

failed=()
for target in "${targets[@]}"; do
  # A fresh corpus folder each run: the seeds, copied so that libFuzzer's
  # additions never land in the repo or the shared test data.
  corpus=build-fuzz/corpus/$target
  rm -rf "$corpus" && mkdir -p "$corpus"
  while IFS= read -r path; do
    [ -z "$path" ] && continue
    if [ -f "$path" ]; then
      cp "$path" "$corpus/"
    elif [ -f "$testdata/$path" ]; then
      cp "$testdata/$path" "$corpus/"
    else
      echo "fuzz-smoke: $target: seed $path not found" >&2
    fi
  done <"fuzz/$target.seeds"
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10
           -print_final_stats=1 -artifact_prefix="build-fuzz/$target-")
  dict=fuzz/$(dictionary "$target").dict
  [ -f "$dict" ] && options+=(-dict="$dict")
  echo "fuzz-smoke: $target (${seconds}s)"
  log=build-fuzz/$target.log
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "build-fuzz/fuzz/${target}_fuzzer" "${options[@]}" "$corpus" >"$log" 2>&1; then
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
