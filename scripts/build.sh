#!/usr/bin/env bash
# Builds VESKO into build/ (the Linux program at build/vesko).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" "${VESKO_DEPS:-build}"
tests=OFF
[[ "${VESKO_DEPS:-build}" == "test" ]] && tests=ON
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKO_TESTS=$tests >/dev/null
cmake --build "$root/build" >&2
