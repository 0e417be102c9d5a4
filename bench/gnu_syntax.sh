#!/usr/bin/env bash
# quillon --syntax gnu on the GNU version of the workload, against GNU as + ld
# + objcopy and against quillon on the quillon version.
#
#   bench/gnu_syntax.sh [--quick] [--runs N] [--seed S] [--sizes 1000000] [--keep]
#
# Builds quillon in Release (build-release/, unless QUILLON names a binary),
# generates the workloads into a temporary directory, proves the three images
# identical, and times the three (bench/gnu_syntax.py). --quick: 10k lines and
# one timing run. --keep leaves the workloads on disk.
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

python3 "$here/gnu_syntax.py" --quillon "$quillon" --workdir "$work" ${args[@]+"${args[@]}"}
