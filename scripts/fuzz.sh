#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ and runs every one of them at once
# for a bounded time, by default 10 seconds each; fails if any target finds a
# crash, a sanitizer report or a difference from its model.
#   scripts/fuzz.sh                 CI: 10 s per target
#   scripts/fuzz.sh 3600            a long run: one hour per target
#   scripts/fuzz.sh 60 dosmatch     only the targets named (tokenize, resolve,
#                                   prepare, dosmatch, namematch, matchline,
#                                   program)
# New inputs collect in build-fuzz/fuzz-runs/corpus/ (kept between runs, never
# in the repository); a failing input is saved in build-fuzz/fuzz-runs/artifacts/.
# VESKO_FUZZ_WORK names another folder for them (for runs side by side).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
shift || true
build=$root/build-fuzz
work=${VESKO_FUZZ_WORK:-$build/fuzz-runs}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVESKO_FUZZ=ON -DVESKO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vesko_fuzz >&2

wanted() {
  [[ $# -eq 1 ]] && return 0
  local target=$1
  shift
  for w in "$@"; do [[ $w == "$target" ]] && return 0; done
  return 1
}

mkdir -p "$work/artifacts"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
names=()
pids=()
for bin in "$build"/fuzz/fuzz_*; do
  [[ -f $bin && -x $bin ]] || continue
  name=$(basename "$bin")
  target=${name#fuzz_}
  target=${target%_*}
  wanted "$target" "$@" || continue
  [[ -d $root/fuzz/corpus/$target ]] || continue # a binary left from a removed target
  mkdir -p "$work/corpus/$name"
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$name-" "$work/corpus/$name" "$root/fuzz/corpus/$target" \
    >"$work/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
[[ ${#names[@]} -gt 0 ]] || { echo "no fuzz target selected" >&2; exit 2; }

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log=$work/$name.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "$name: passed, ${runs:-?} executions in ${seconds} s"
  else
    echo "$name: FAILED (full log: $log)"
    grep -E -A12 'FUZZ CHECK FAILED|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|Test unit written' "$log" | head -60 || tail -40 "$log"
    failed=1
  fi
done
exit $failed
