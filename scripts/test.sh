#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test suite:
# the core on the scripted platform, the POSIX backend, the real program in
# a pseudo-terminal, and VESKO.COM in DOSBox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VESKO_DEPS=test "$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" "$@"
