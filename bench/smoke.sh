#!/usr/bin/env bash
# bench/ end to end on a tiny tree, warm only: the scripts run, every tool
# sees every match and the table has its rows. The times mean nothing here.
#   bench/smoke.sh VESKO WORKDIR [local|typed|untyped|sshfs]   every part by default
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vesko=$1 dir=$2 part=${3:-all}
for tool in hyperfine find cc; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps.sh bench)"; exit 77; }
done
# The shares bench.py mounts lie under $dir. Whatever is mounted there (left
# by an earlier run that was killed, or by this one) is unmounted before
# anything is removed, deepest first: plainly, and lazily where the mount is
# still busy, so that it is detached at once. `rm --one-file-system` then
# never reaches through a mount.
mounts_below() {
  local target
  while read -r target; do
    target=$(printf '%b' "$target") # findmnt escapes blanks as \x20
    [[ $target == "$1" || $target == "$1"/* ]] && echo "$target"
  done < <(findmnt -rn -o TARGET) | sort -r
}
unmount_below() {
  local point
  while read -r point; do
    [[ -n $point ]] || continue
    fusermount3 -u -q "$point" 2>/dev/null || umount "$point" 2>/dev/null ||
      fusermount3 -u -z -q "$point" 2>/dev/null || umount -l "$point" || true
  done <<<"$(mounts_below "$1")"
  if [[ -n $(mounts_below "$1") ]]; then
    echo "still mounted under $1:" $(mounts_below "$1") >&2
    return 1
  fi
}
clean() {
  local where
  where=$(realpath -m "$dir")
  unmount_below "$where"
  rm -rf --one-file-system "$where"
}
clean
trap 'unmount_below "$(realpath -m "$dir")"' EXIT
if [[ $part == all || $part == local ]]; then
  out=$("$here/bench.py" --dir "$dir" --trees 8 --no-cold --runs 2 --vesko "$vesko")
  echo "$out"
  grep -q '^warm, no match  *[0-9.]* ' <<<"$out"
  grep -q '^warm, 40 lines  *[0-9.]* ' <<<"$out"
  if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 # a sanitized build's leak check cannot run under ptrace
    calls=$("$here/syscalls.sh" --dir "$dir" --folders 210 --vesko "$vesko")
    echo "$calls"
    grep -q "^write calls for 1050 lines: [1-9]" <<<"$calls"
    # The floor's per-directory calls are exact: openat, getdents64 twice, close.
    grep -q '^  (all)  *4\.000$' <<<"$(sed -n '/^getdents floor/,$p' <<<"$calls")"
  fi
fi
# The share benchmark, without delay, where FUSE is there: it mounts,
# every tool sees every match through it, and the table has its rows.
if [[ $part == local || $part == sshfs ]]; then
  :
elif [[ -e /dev/fuse ]] && command -v fusermount3 >/dev/null && pkg-config --exists fuse3 2>/dev/null; then
  listings=typed,untyped
  [[ $part == all ]] || listings=$part
  share=$("$here/bench.py" --dir "$dir" --share --delay-ms 0 --share-runs 1 --share-listings "$listings" \
    --vesko "$vesko")
  echo "$share"
  for kind in ${listings//,/ }; do
    for row in "$kind, no match" "$kind, 2000 lines"; do
      grep -q "^$row  *[0-9.]* " <<<"$share"
    done
  done
else
  echo "share benchmark not run: no FUSE here (/dev/fuse, fusermount3, libfuse3-dev)"
fi
# The same through sshfs and an sshd of the benchmark's own, on a tiny tree.
if [[ $part == all || $part == sshfs ]]; then
  if [[ -e /dev/fuse && -x /usr/sbin/sshd ]] && command -v sshfs fusermount3 ssh-keygen >/dev/null; then
    share=$("$here/bench.py" --dir "$dir" --sshfs --share-folders 20 --share-runs 1 --vesko "$vesko")
    echo "$share"
    for row in "sshfs, no match" "sshfs, 40 lines"; do
      grep -q "^$row  *[0-9.]* " <<<"$share"
    done
  elif [[ $part == sshfs ]]; then
    echo "skipped: sshfs, sshd or FUSE is not there (scripts/install-deps.sh bench)"
    exit 77
  fi
fi
clean
