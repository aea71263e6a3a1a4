#!/usr/bin/env bash
# Builds VESKO into build/: the Linux program at build/vesko, its Debian
# package build/vesko_VERSION_ARCH.deb, VESKO.COM at build/dos/VESKO.COM, its
# FreeDOS package build/dos/VESKO.ZIP, vesko.exe for Windows at
# build/win/vesko.exe and its zip build/win/vesko-VERSION-win64.zip. With
# VESKO_DEPS=test the tests are built as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# VESKO_SKIP_DEPS=1 leaves the check of the installed packages out (scripts/vesko
# runs it only after a build that failed for lack of a tool).
if [[ -z "${VESKO_SKIP_DEPS:-}" ]]; then
  "$root/scripts/install-deps.sh" "${VESKO_DEPS:-build}"
fi
args=()
if [[ "${VESKO_DEPS:-build}" == "test" ]]; then
  args+=(-DVESKO_TESTS=ON)
elif [[ ! -f "$root/build/CMakeCache.txt" ]]; then
  args+=(-DVESKO_TESTS=OFF) # a first build of the program alone needs no test framework
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null
cmake --build "$root/build" >&2

# The Debian package, made again only when something it holds has changed,
# so that a run through scripts/vesko stays quick.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$root/build/CPackConfig.cmake")
deb="$root/build/vesko_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]] || [[ -n "$(find "$root/build/vesko" "$root/build/man" "$root/build/debian/copyright" \
    "$root/build/debian/changelog.gz" \
    "$root/build/CPackConfig.cmake" "$root/shell" "$root/completions" -newer "$deb" -print -quit)" ]]; then
  cmake --build "$root/build" --target package >&2
fi
# vesko.exe and its zip come with the build above (build/win, a build of its
# own with the mingw-w64 cross compiler, brought up to date by CMake).
