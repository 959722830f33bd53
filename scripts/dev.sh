#!/usr/bin/env bash
# Corvala's developer entry point.
#   scripts/dev.sh run [ARGS...]  install what building and running need,
#                                 build the program alone, start Corvala
#   scripts/dev.sh test           install everything else, build it all,
#                                 run every test
#   scripts/dev.sh package        install what packaging needs, build the
#                                 programs, make build/corvala_<version>_<arch>.deb
#                                 and check it with lintian
# Build folders: build/ (the program, and once the tests ran the whole
# suite), build-asan/ (the program and the whole suite again, under
# AddressSanitizer and UBSan) and build-fuzz/ (the fuzz targets, run briefly
# over their seeds).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

werror=OFF
if [ "${CI:-}" = "true" ]; then
  werror=ON
fi

configure() {  # folder, extra cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCORVALA_WERROR="$werror" "$@" >/dev/null
}

build_main() {
  # Explicit, so that a build folder once configured without the program or
  # the tests still builds and runs the whole suite.
  # The application in batches here, file by file under the sanitizers, so
  # that CI compiles it both ways.
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALA_BUILD_APP=ON -DCORVALA_BUILD_TESTS=ON \
    -DCORVALA_BUILD_BENCHMARKS=ON -DCORVALA_UNITY=ON
  cmake --build build -j "$jobs"
}

build_program() {
  # A new build folder leaves out the tests and benchmarks, whose packages
  # the run command does not install; one the test command set up keeps them
  # (only the program is built here either way).
  if [ -f build/CMakeCache.txt ]; then
    configure build
  else
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALA_BUILD_APP=ON \
      -DCORVALA_BUILD_TESTS=OFF -DCORVALA_BUILD_BENCHMARKS=OFF -DCORVALA_UNITY=ON
  fi
  cmake --build build -j "$jobs" --target corvala
}

build_package() {
  build_program
  cmake --build build -j "$jobs" --target corvala-decode corvala_compressed_docs
  rm -f build/corvala_*.deb
  (cd build && cpack -G DEB >/dev/null)
  local deb
  deb=$(ls build/corvala_*.deb)
  # Errors fail the command; warnings are shown.
  lintian --fail-on error "$deb"
  echo "$deb"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    scripts/install-deps.sh run
    build_program
    exec build/app/corvala "$@"
    ;;
  test)
    scripts/install-deps.sh test
    export QT_QPA_PLATFORM=offscreen
    # A short fuzz run of every reader and decoder (about 20 s each).
    scripts/fuzz-smoke.sh 20
    # The whole suite under the sanitizers first, so that the main suite's
    # CTest summary is the last thing printed.
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVALA_SANITIZE=ON \
      -DCORVALA_BUILD_APP=ON -DCORVALA_BUILD_TESTS=ON -DCORVALA_BUILD_BENCHMARKS=OFF
    cmake --build build-asan -j "$jobs"
    # Leaks inside the Debian libraries themselves are suppressed as in fuzzing.
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0" \
       ctest --output-on-failure -j "$jobs")
    build_main
    cd build && ctest --output-on-failure -j "$jobs"
    ;;
  package)
    scripts/install-deps.sh package
    build_package
    ;;
  *)
    echo "usage: scripts/dev.sh run [ARGS...] | test | package" >&2
    exit 2
    ;;
esac
