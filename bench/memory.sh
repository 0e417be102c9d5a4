#!/bin/sh
# Peak memory of assembling a large source.
#
# Generates a source of about 50 MB (instructions of the common formats with
# branches, jumps and memory operands, constants, labels, data of every
# width, strings, alignment, comments and blank lines, and a cartridge
# header), assembles it once under /usr/bin/time -v and prints the peak
# resident set size and its ratio to the size of the source. The target is a
# ratio below 4.
#
#     bench/memory.sh                         # builds quillon in build-memory
#     bench/memory.sh build/quillon           # measures that binary
#     MEGABYTES=200 bench/memory.sh build/quillon
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
MEGABYTES=${MEGABYTES:-50}

if [ $# -ge 1 ]; then
  QUILLON=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  cmake -S "$ROOT" -B "$ROOT/build-memory" -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build-memory" -j "$(nproc)" --target quillon >/dev/null
  QUILLON=$ROOT/build-memory/quillon
fi
if [ ! -x /usr/bin/time ]; then
  echo "memory.sh: /usr/bin/time is missing (Debian package \"time\")" >&2
  exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillon-memory-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

PYTHONPATH="$ROOT/tools${PYTHONPATH:+:$PYTHONPATH}" python3 -m programs memory "$WORK/main.asm" "$MEGABYTES"

SOURCE_BYTES=$(stat -c %s "$WORK/main.asm")
(cd "$WORK" && /usr/bin/time -v "$QUILLON" main.asm rom.v64 >quillon.out 2>time.out) || {
  echo "memory.sh: the assembly failed:" >&2
  tail -c 2000 "$WORK/quillon.out" >&2
  exit 1
}
PEAK_KB=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$WORK/time.out")
IMAGE_BYTES=$(stat -c %s "$WORK/rom.v64")
SECONDS_TAKEN=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time ([^)]*): //p' "$WORK/time.out")

awk -v src="$SOURCE_BYTES" -v img="$IMAGE_BYTES" -v kb="$PEAK_KB" -v t="$SECONDS_TAKEN" 'BEGIN {
  printf "source      %12d bytes\n", src
  printf "image       %12d bytes\n", img
  printf "peak RSS    %12d bytes\n", kb * 1024
  printf "wall clock  %12s\n", t
  printf "ratio       %12.2f x source (target: below 4)\n", kb * 1024 / src
}'
