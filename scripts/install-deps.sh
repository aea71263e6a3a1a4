#!/usr/bin/env bash
# Installs the Debian packages VESKO needs: "build" for the program, "test"
# for the test suites as well, "bench" for bench/. Installs only what is missing.
set -euo pipefail

build_packages=(cmake ninja-build g++ binutils dpkg-dev gzip zip   # dpkg-dev: the .deb's dependencies
  g++-mingw-w64-x86-64)                                            # vesko.exe
test_packages=(
  libgtest-dev                                  # core and backend unit tests
  python3 python3-pytest python3-pexpect python3-pyte util-linux strace   # the real binary in a pseudo-terminal
  dosbox                                        # VESKO.COM on an emulated PC
  mtools dosfstools                             # a FAT disk image for it, checked afterwards
  wine wine64                                   # vesko.exe on Windows's API
  mount e2fsprogs                               # a file system keeping user xattrs
  clang libclang-rt-14-dev                      # sanitizers and fuzzing
  mandoc groff-base man-db zsh fish bash-completion   # man page, shells
  less tmux                                     # the pager that shares the terminal, a terminal to read back
  lintian                                       # the .deb as Debian checks it
  fuse3 libfuse3-dev pkgconf                    # a FUSE share the read-ahead's tests mount (bench/sharefs.c)
  unicode-data                                  # letter case the fuzz models read, scripts/unicode-tables.py
)
bench_packages=(python3 gcc hyperfine bfs fd-find strace findutils   # bench/bench.py, bench/syscalls.sh
  fuse3 libfuse3-dev pkgconf                                          # bench.py --share (bench/sharefs.c)
  sshfs openssh-server openssh-client util-linux mount)               # bench.py --sshfs (its own sshd)

wanted=("${build_packages[@]}")
if [[ "${1:-build}" == "test" ]]; then
  wanted+=("${test_packages[@]}")
elif [[ "${1:-build}" == "bench" ]]; then
  wanted+=("${bench_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
# Another installation may hold the lock for a while: wait for it.
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  --no-install-recommends "${missing[@]}" >/dev/null
