#!/usr/bin/env bash
# Line and branch coverage of the fuzz corpora: builds the targets with
# clang's source-based coverage (no sanitizers) in build-fuzzcov/, runs each
# once over its corpus (build-fuzz/long/<target>, as the long runs left it)
# and prints the coverage of the sources that target exercises.
#   scripts/fuzz-coverage.sh [TARGET...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/fuzz-lib.sh

coverage_flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B build-fuzzcov -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVALA_BUILD_FUZZERS=ON -DCORVALA_SANITIZE=OFF \
  -DCORVALA_BUILD_APP=OFF -DCORVALA_BUILD_TESTS=OFF -DCORVALA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$coverage_flags" -DCMAKE_EXE_LINKER_FLAGS="$coverage_flags" \
  -DCORVALA_TESTDATA_DIR="$fuzz_testdata" >/dev/null
cmake --build build-fuzzcov -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# The sources whose coverage a target's report shows.
sources_of() {
  case $1 in
    png) echo imaging/formats/PNG* imaging/codecs/LZ77Decoder.* ;;
    tiff) echo imaging/formats/TIFF* ;;
    psd) echo imaging/formats/PSD* imaging/codecs/PackbitsRLEDecoder.* ;;
    jpeg) echo framework/JPEGImage.* ;;
    packbits) echo imaging/codecs/PackbitsRLEDecoder.* ;;
    lz77) echo imaging/codecs/LZ77Decoder.* ;;
    ccittmh | ccittfax3) echo imaging/codecs/CCITT* ;;
    tiffjpeg) echo imaging/codecs/TIFFJPEGDecoder.* ;;
    thunder) echo imaging/codecs/ThunderDecoder.* ;;
  esac
}

targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < <(fuzz_all_targets)
for target in "${targets[@]}"; do
  corpus=build-fuzz/long/$target
  if [ ! -d "$corpus" ]; then
    echo "fuzz-coverage: $target: no corpus in $corpus (run scripts/fuzz-long.sh first)" >&2
    continue
  fi
  profile=build-fuzzcov/$target
  LLVM_PROFILE_FILE="$profile.profraw" "build-fuzzcov/fuzz/${target}_fuzzer" -runs=0 \
    $(fuzz_options "$target" | grep -v -- -dict) "$corpus" >"$profile.log" 2>&1
  llvm-profdata merge -sparse "$profile.profraw" -o "$profile.profdata"
  echo "== $target ($(find "$corpus" -type f | wc -l) inputs)"
  # shellcheck disable=SC2046
  llvm-cov report "build-fuzzcov/fuzz/${target}_fuzzer" -instr-profile="$profile.profdata" \
    $(sources_of "$target") |
    awk '/\.cpp|^TOTAL/ { printf "  %-34s lines %7s of %5d   branches %7s of %4d\n", $1, $10, $8, $13, $11 }'
done
