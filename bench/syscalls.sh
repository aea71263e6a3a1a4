#!/usr/bin/env bash
# System calls of a vesko walk per directory and per match, counted with
# `strace -f` (all threads) on two trees of bench.py's shape: the
# difference between the trees gives the cost of a directory without the
# start-up, the difference between '*.txt' and '*.zzq' the cost of a match.
# The getdents floor is counted beside it for reference.
#
#   bench/syscalls.sh [--dir DIR] [--folders N] [--vesko PATH] [--output FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${TMPDIR:-/tmp}/vesko-bench
folders=2000
small=200
vesko=$here/../build/vesko
output=/dev/null
while (($#)); do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    --folders) folders=$2; shift 2 ;;
    --vesko) vesko=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    *) echo "usage: $0 [--dir DIR] [--folders N] [--vesko PATH] [--output FILE]" >&2; exit 2 ;;
  esac
done
((folders > small)) || { echo "--folders must be above $small" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is not installed (scripts/install-deps.sh bench)" >&2; exit 1; }
[[ -x $vesko ]] || { echo "$vesko: not built (scripts/build.sh)" >&2; exit 1; }
vesko=$(cd "$(dirname "$vesko")" && pwd)/$(basename "$vesko")

mkdir -p "$dir"
big_tree=$("$here/bench.py" --dir "$dir" --trees "$folders" --make-only)
small_tree=$("$here/bench.py" --dir "$dir" --trees "$small" --make-only)
floor=$dir/getdents_floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

directories() { # root, the pNN parents, the folders
  local n=$1
  echo $((1 + (n + 999) / 1000 + n))
}

# count NAME TREE ARGV...: strace's per-call table for one run, as "calls name" lines.
count() {
  local name=$1 tree=$2
  shift 2
  # A full trace, counted here: `strace -c` leaves out calls newer than strace
  # itself (getxattrat shows as syscall_0x1d0). A call cut in two by another
  # thread is counted at its start, not at its "resumed" half.
  env -u VESKO VESKO_DRIVES="T=$tree" strace -f -qq -o "$work/$name" "$@" >"$output" 2>/dev/null
  awk '$2 !~ /^<\.\.\./ { n = $2; sub(/\(.*/, "", n); if (n ~ /^[a-z_0-9]+$/) c[n]++ }
       END { for (n in c) print c[n], n }' "$work/$name" >"$work/$name.calls"
}

total() { awk '{ s += $1 } END { print s + 0 }' "$work/$1.calls"; }

# per A B UNITS: the calls of B beyond those of A, per unit, by system call.
per() {
  awk -v units="$3" '
    FNR == NR { a[$2] = $1; next }
    { b[$2] = $1 }
    END {
      for (n in a) if (!(n in b)) b[n] = 0
      for (n in b) { d = b[n] - a[n]; t += d; if (d / units >= 0.001 || d / units <= -0.001) printf "  %-18s %8.3f\n", n, d / units }
      printf "  %-18s %8.3f\n", "(all)", t / units
    }' "$work/$1.calls" "$work/$2.calls" | sort -k2 -nr
}

dirs_big=$(directories "$folders")
dirs_small=$(directories "$small")
matches=$((folders * 5))

count v_small "$small_tree" "$vesko" 'T:\*.zzq'
count v_zzq "$big_tree" "$vesko" 'T:\*.zzq'
count v_txt "$big_tree" "$vesko" 'T:\*.txt'
echo "vesko ($vesko), trees of $dirs_small and $dirs_big directories, $matches matches of '*.txt':"
echo "per directory ('*.zzq'):"
per v_small v_zzq $((dirs_big - dirs_small))
echo "per match ('*.txt' beyond '*.zzq'):"
per v_zzq v_txt "$matches"
writes=$(awk '$2 == "write" { print $1 }' "$work/v_txt.calls")
echo "write calls for $matches lines: ${writes:-0}; all calls of the '*.txt' run: $(total v_txt)"

if [[ -x $floor ]]; then
  count f_small "$small_tree" "$floor" "$small_tree"
  count f_big "$big_tree" "$floor" "$big_tree"
  echo "getdents floor, per directory:"
  per f_small f_big $((dirs_big - dirs_small))
fi
