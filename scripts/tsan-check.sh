#!/usr/bin/env bash
# Builds the test programs whose work runs on several threads with
# ThreadSanitizer (in build-tsan/) and runs them, one test suite a process:
# a run over uninstrumented libraries can leave the sanitizer blind to later
# locking in the same process, which shows as races in code that is locked.
#   scripts/tsan-check.sh [TEST_PROGRAM...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(app_sheet_tests app_archive_tests app_windows_tests)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVALA_BUILD_APP=ON -DCORVALA_BUILD_TESTS=ON -DCORVALA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j"$(nproc)" --target "${programs[@]}"

export TSAN_OPTIONS="halt_on_error=0 suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
failed=()
for program in "${programs[@]}"; do
  for suite in $("build-tsan/tests/$program" --gtest_list_tests | grep -v '^ ' | tr -d '.'); do
    log=build-tsan/$program-$suite.log
    if "build-tsan/tests/$program" --gtest_filter="$suite.*" >"$log" 2>&1 &&
       ! grep -q 'WARNING: ThreadSanitizer' "$log"; then
      echo "tsan-check: $program $suite clean"
    else
      echo "tsan-check: $program $suite: see $log" >&2
      failed+=("$program/$suite")
    fi
  done
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "tsan-check: races or failures in: ${failed[*]}" >&2
  exit 1
fi
echo "tsan-check: every suite ran clean"
