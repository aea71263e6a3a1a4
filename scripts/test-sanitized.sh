#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs the whole test suite there: the core's unit tests and
# every suite of the real binary, which then runs sanitized too; and the
# read-ahead's and the directory search's tests with ThreadSanitizer. Fails on a
# failing test and on any sanitizer report, even one from a run whose exit
# code a test does not look at: reports go to files, which are shown here.
# Built with clang: its runtime writes UndefinedBehaviorSanitizer's reports to
# those files as well (GCC's combined runtime writes them to standard error).
#   scripts/test-sanitized.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan
reports=$build/sanitizer-reports

# A folder configured with another compiler is built afresh.
if [[ -f $build/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVESKO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >&2

rm -rf "$reports"
mkdir -p "$reports"
# A distinct exit code, so that a report is never taken for the program's own 1.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:exitcode=86:log_path=$reports/asan
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86:log_path=$reports/ubsan

status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=$?

# The read-ahead's tests under ThreadSanitizer (the backend's only threads),
# and the directory search's walks, which run it, with the whole backend.
# Built apart, since that sanitizer does not go with AddressSanitizer.
tsan=$build/readahead_tsan
backend=()
for f in "$root"/platform/posix/*.cpp "$root"/platform/posix/*/*.cpp; do [[ $f == */main.cpp ]] || backend+=("$f"); done
# The version as the build hands it over (written once, in CMakeLists.txt).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
clang++ -std=c++17 -fsanitize=thread -g -O1 -I"$root" -DVESKO_DATA_DIR="\"$root/tests/data\"" \
  -DVESKO_VERSION="\"$version\"" "${backend[@]}" \
  "$root"/platform/*.cpp "$root"/{common,cmdline,driver,search,report}/*.cpp \
  "$root"/tests/posix/{readahead,readahead_workers,walkahead,search}_test.cpp -lgtest -lgtest_main -pthread -o "$tsan"
TSAN_OPTIONS=halt_on_error=1:exitcode=86:log_path=$reports/tsan "$tsan" --gtest_brief=1 >&2 || status=$?

shopt -s nullglob
found=("$reports"/*)
if [[ ${#found[@]} -gt 0 ]]; then
  echo "Sanitizer reports (${#found[@]}):" >&2
  for f in "${found[@]}"; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
  exit 1
fi
exit $status
