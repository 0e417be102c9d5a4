#!/usr/bin/env bash
# Builds one fuzz target if needed and fuzzes it for the time given.
#
#   fuzz/run.sh TARGET SECONDS [JOBS]
#
# TARGET is assemble, assemble_gnu, expression, operand, scanner, symbols,
# gnu_lexer, gnu_expression or gnu_macros (or fuzz_<name>); assemble_gnu is
# fuzz_assemble on the GNU-syntax seeds of fuzz/corpus/assemble_gnu (whose
# first line, "# syntax:gnu", runs that front end) with the GNU tokens. JOBS above 1
# fuzzes in that many processes sharing one corpus. The corpus grows in a
# scratch directory outside the tree (QUILLON_FUZZ_WORK, by default
# /tmp/quillon-fuzz-work), seeded from fuzz/corpus/<target>; crashes, leaks
# and timeouts are written to its artifacts/ directory. Exits non-zero when
# the run left any of them, or when the fuzzer itself failed.
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 TARGET SECONDS [JOBS]" >&2
  exit 2
fi
target=${1#fuzz_}
seconds=$2
jobs=${3:-1}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLON_FUZZ_BUILD:-$root/build-fuzz}
work=${QUILLON_FUZZ_WORK:-/tmp/quillon-fuzz-work}

case $target in
  assemble | assemble_gnu) max_len=8192 ;;
  expression | operand) max_len=260 ;;
  scanner) max_len=1024 ;;
  symbols) max_len=8192 ;;
  gnu_lexer) max_len=4096 ;;
  gnu_expression) max_len=1024 ;;
  gnu_macros) max_len=64 ;;
  *) echo "$0: unknown target '$1' (assemble, assemble_gnu, expression, operand, scanner, symbols, gnu_lexer, gnu_expression, gnu_macros)" >&2; exit 2 ;;
esac

if ! command -v clang++ > /dev/null; then
  echo "$0: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi
if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF > /dev/null
fi
program=fuzz_${target%_gnu}
if [[ $target == gnu_* ]]; then
  program=fuzz_$target
fi
cmake --build "$build" --target "$program" -j "$(nproc)" > /dev/null

corpus=$work/$target/corpus
artifacts=$work/$target/artifacts
mkdir -p "$corpus" "$artifacts"
cp -n "$root/fuzz/corpus/$target/"* "$corpus/" 2> /dev/null || true

# Every fuzzing process makes its run directory (and the fuzzer its own
# scratch files) under one directory of this run, removed at the end however
# the processes ended. The whole-run target makes and removes a few files
# per input: on a memory file system that is many times faster than on disk.
base=${TMPDIR:-/tmp}
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  base=/dev/shm
fi
scratch=$(mktemp -d "$base/quillon-fuzz-run.XXXXXX")
started=$(mktemp "$work/.started.XXXXXX")
trap 'rm -rf "$scratch"; rm -f "$started"' EXIT
export TMPDIR=$scratch

# The GNU syntax's targets take its own tokens; the rest the source language's.
dict=quillon.dict
if [[ $target == gnu_* || $target == *_gnu ]]; then
  dict=gnu.dict
fi

options=(
  -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
  -dict="$root/fuzz/$dict" -artifact_prefix="$artifacts/" -print_final_stats=1
)
if [[ $jobs -gt 1 ]]; then
  options+=(-fork="$jobs")
fi

status=0
(cd "$work/$target" && "$build/fuzz/$program" "${options[@]}" "$corpus") || status=$?

found=$(find "$artifacts" -type f -newer "$started" \
  \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
if [[ -n $found ]]; then
  echo "fuzz_$target found faults:" >&2
  echo "$found" >&2
  exit 1
fi
if [[ $status -ne 0 ]]; then
  echo "fuzz_$target failed with status $status" >&2
  exit "$status"
fi
echo "fuzz_$target: no fault in $seconds s ($(ls "$corpus" | wc -l) inputs in the corpus)"
