#!/usr/bin/env bash
# Builds VESKO into build/: the Linux program at build/vesko and VESKO.COM at
# build/dos/VESKO.COM. With VESKO_DEPS=test the tests are built as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" "${VESKO_DEPS:-build}"
args=()
if [[ "${VESKO_DEPS:-build}" == "test" ]]; then
  args+=(-DVESKO_TESTS=ON)
elif [[ ! -f "$root/build/CMakeCache.txt" ]]; then
  args+=(-DVESKO_TESTS=OFF) # a first build of the program alone needs no test framework
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null
cmake --build "$root/build" >&2
