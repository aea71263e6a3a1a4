#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test suite:
# the core on the scripted platform, the POSIX backend, the real program in
# a pseudo-terminal, installation and packaging, VESKO.COM in DOSBox; then
# the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and every fuzz target for a bounded time.
#   scripts/test.sh            everything
#   VESKO_QUICK=1 scripts/test.sh   the plain suites only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VESKO_DEPS=test "$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)" "$@")
suites=1
if [[ -z "${VESKO_QUICK:-}" ]]; then
  echo "== sanitized suites" >&2
  "$root/scripts/test-sanitized.sh" "$@"
  echo "== fuzz targets, ${VESKO_FUZZ_SECONDS:-10} s each" >&2
  "$root/scripts/fuzz.sh" "${VESKO_FUZZ_SECONDS:-10}"
  suites=3
fi
# Any failure above has ended the script already.
echo "suites: $suites passed, 0 failed"
