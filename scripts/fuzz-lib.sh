# Shared by the fuzz scripts: builds the libFuzzer targets (clang, ASan +
# UBSan) in build-fuzz/ and knows each target's seeds and options.
# Source it from a script that has set -euo pipefail and cd'd to the repo.

# The shared test images, where CMake looks for them by default (next to the
# checkout, or next to the folder of worktrees).
fuzz_testdata=${CORVALA_TESTDATA_DIR:-}
if [ -z "$fuzz_testdata" ]; then
  fuzz_testdata=$PWD/../shared/testdata
  [ -d "$fuzz_testdata" ] || fuzz_testdata=$PWD/../../shared/testdata
fi
fuzz_testdata=$(cd "$fuzz_testdata" 2>/dev/null && pwd || echo "$fuzz_testdata")

fuzz_build() {
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVALA_WERROR="$werror" -DCORVALA_BUILD_FUZZERS=ON -DCORVALA_SANITIZE=ON \
    -DCORVALA_BUILD_APP=OFF -DCORVALA_BUILD_TESTS=OFF -DCORVALA_BUILD_BENCHMARKS=OFF \
    -DCORVALA_TESTDATA_DIR="$fuzz_testdata" >/dev/null
  cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"
}

# Every target that has a seed list.
fuzz_all_targets() {
  local seeds
  for seeds in fuzz/*.seeds; do
    basename "$seeds" .seeds
  done
}

# Copies a target's seeds into a corpus folder (copies, so that libFuzzer's
# additions never land in the repo or the shared test data). A list line is a
# file or a folder of files, in the repo or in the shared test images.
fuzz_seed_corpus() {  # target, folder
  local target=$1 corpus=$2 path
  mkdir -p "$corpus"
  while IFS= read -r path; do
    [ -z "$path" ] && continue
    for candidate in "$path" "$fuzz_testdata/$path"; do
      if [ -f "$candidate" ]; then
        cp "$candidate" "$corpus/"
        continue 2
      elif [ -d "$candidate" ]; then
        cp "$candidate"/* "$corpus/"
        continue 2
      fi
    done
    echo "fuzz: $target: seed $path not found" >&2
  done <"fuzz/$target.seeds"
}

# libFuzzer options for a target: the format's dictionary and an input size
# limit. TIFF inputs are capped at 8 KB: fax data is decoded bit by bit, and
# a 50 KB fax costs fifty times the run of a small file for no new paths.
fuzz_options() {  # target
  local target=$1 dict
  case $target in
    tiffjpeg) dict=fuzz/jpeg.dict ;;
    *) dict=fuzz/$target.dict ;;
  esac
  echo -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
  [ -f "$dict" ] && echo "-dict=$dict"
  case $target in
    tiff) echo -max_len=8192 ;;
    # LibRaw parses and develops slowly: small inputs, more time for each.
    raw) echo -max_len=65536 -timeout=30 ;;
    # Each input is written to a file first; metadata lies near the start.
    metadata) echo -max_len=65536 ;;
  esac
}

fuzz_environment() {
  export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
  LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
  export LSAN_OPTIONS
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
}
