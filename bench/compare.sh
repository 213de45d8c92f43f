#!/usr/bin/env bash
# The benchmarks of this work tree (uncommitted changes included) against those of an earlier
# commit or a branch: REF is checked out in a temporary git work tree, both are built as release
# builds with benchmarks, and the two zqrp_bench programs are run in turns (current, REF,
# current, REF...) RUNS times. Prints, for each benchmark of both, the median real time of each
# side and the median of the per-run ratios current/REF with their range (bench/compare.py).
#   bench/compare.sh [--filter REGEX] REF [RUNS]
# RUNS defaults to 5 (the whole suite takes about a minute a run on each side); REGEX is passed
# to --benchmark_filter.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: bench/compare.sh [--filter REGEX] REF [RUNS]" >&2
  exit 2
}
filter=""
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --filter)
      [ $# -ge 2 ] || usage
      filter=$2
      shift 2
      ;;
    --filter=*)
      filter=${1#--filter=}
      shift
      ;;
    -*) usage ;;
    *)
      args+=("$1")
      shift
      ;;
  esac
done
if [ ${#args[@]} -lt 1 ] || [ ${#args[@]} -gt 2 ]; then usage; fi
ref=${args[0]}
runs=${args[1]:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
commit=$(git rev-parse --verify --quiet "$ref^{commit}") || {
  echo "bench/compare.sh: $ref is not a commit" >&2
  exit 2
}
root=$PWD
# REF's tree lies under build/, beside this tree's build folders: with ccache's base folder at
# this tree, the compile commands of both are written relative to their build folders, so the
# sources REF shares with this tree come from the cache instead of being compiled again.
mkdir -p build
work=$(mktemp -d "$root/build/compare.XXXXXX")
cleanup() {
  git worktree remove --force "$work/tree" 2> /dev/null || true
  rm -rf "$work"
  git worktree prune
}
trap cleanup EXIT
git worktree add --detach --quiet "$work/tree" "$commit"
export CCACHE_BASEDIR=$root
build() {
  (cd "$1" &&
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQRP_BUILD_TESTS=OFF \
      -DZQRP_BUILD_BENCH=ON > /dev/null &&
    cmake --build build/release -j2 --target zqrp_bench > "$work/build.log") || {
    tail -n 30 "$work/build.log" >&2 || true
    echo "bench/compare.sh: the build of $1 failed" >&2
    exit 1
  }
}
echo "building the current tree" >&2
build "$root"
echo "building $ref ($(git rev-parse --short "$commit")) in $work/tree" >&2
build "$work/tree"
# Each run has a home of its own (log files, counters, the mail queue) and a temporary folder of
# its own, so that no run starts with what an earlier one left, and nothing is shared with other
# users of the machine's /tmp.
run() { # side tree index
  local out="$work/$1-$3"
  mkdir -p "$out.home" "$out.tmp"
  local filter_args=()
  [ -n "$filter" ] && filter_args=("--benchmark_filter=$filter")
  if ! ZQRP_HOME="$out.home" TMPDIR="$out.tmp" "$2/build/release/bench/zqrp_bench" \
    --benchmark_format=json "${filter_args[@]}" > "$out.json" 2> "$out.err"; then
    cat "$out.err" >&2
    echo "bench/compare.sh: run $3 of $1's zqrp_bench failed" >&2
    exit 1
  fi
  rm -rf "$out.home" "$out.tmp"
}
current_files=() ref_files=()
for i in $(seq "$runs"); do
  echo "run $i of $runs" >&2
  run current "$root" "$i"
  current_files+=("$work/current-$i.json")
  run ref "$work/tree" "$i"
  ref_files+=("$work/ref-$i.json")
done
echo "current: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . 2> /dev/null ||
  echo ' with uncommitted changes'); REF: $ref ($(git rev-parse --short "$commit"))"
python3 bench/compare.py --ref-label "$ref" --current "${current_files[@]}" --ref "${ref_files[@]}"
