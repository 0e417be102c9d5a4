#!/usr/bin/env bash
# Benchmark of quillon against GNU as for MIPS.
#
#   bench/run.sh [--quick] [--runs N] [--seed S] [--sizes 10000,100000] [--keep]
#
# Builds quillon in Release (build-release/, unless QUILLON names a binary),
# generates the workloads into a temporary directory, proves quillon's image
# body identical to GNU's flat binary, and times both. --quick: 10k lines
# and one timing run, for CI. --keep leaves the workloads on disk.
# QUILLON_BENCH_DRIVER names the timing script of bench/ that takes over the
# built quillon and the work folder (compare.py; gnu_syntax.sh uses
# gnu_syntax.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

keep=0
args=()
for a in "$@"; do
  if [ "$a" = "--keep" ]; then keep=1; else args+=("$a"); fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench.XXXXXX")
cleanup() {
  if [ "$keep" = 1 ]; then echo "workloads kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

quillon=${QUILLON:-}
if [ -z "$quillon" ]; then
  build=$root/build-release
  echo "building quillon (Release) in $build"
  if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF &&
         cmake --build "$build" --target quillon -j"$(nproc)"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    exit 1
  fi
  quillon=$build/quillon
fi

python3 "$here/${QUILLON_BENCH_DRIVER:-compare.py}" --quillon "$quillon" --workdir "$work" ${args[@]+"${args[@]}"}
