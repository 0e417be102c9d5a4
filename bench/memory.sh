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

python3 - "$WORK/main.asm" "$MEGABYTES" <<'EOF'
import sys

path, megabytes = sys.argv[1], int(sys.argv[2])
LABELS = 100

head = [
    "; generated for the peak-memory benchmark",
    ".v64header",
    '.romname "MEMORY BENCH"',
    ".romid \"MB\"",
    "",
    "BASE_LO  equ $0400",
    "COUNT    equ 64",
    "MASK     equ $00FF",
    "STRIDE   equ COUNT*4",
    "",
    ".org $1000",
]
# Every chunk below starts again at $1000, so the labels here stay within
# reach of the branches of every chunk.
head += ["l%d:  addiu r1, r1, %d" % (j, j) for j in range(LABELS)]

CHUNK = """
        .org $1000              ; every chunk is laid at the same addresses
        lui   r8, $8000         ; base of the work area
        ori   r8, r8, BASE_LO
        addiu r9, r0, COUNT
        lw    r10, 0(r8)
        lw    r11, 4(r8)
        addu  r12, r10, r11
        slt   r13, r12, r10
        sll   r14, r12, 2
        sw    r14, 8(r8)
        andi  r15, r14, MASK
        sb    r15, 12(r8)
        lb    r16, 13(r8)
        mult  r16, r9
        mflo  r17
        addiu r9, r9, -1
        bne   r9, r0, l{a}
        nop
        beq   r17, r0, l{b}
        nop
        jal   l{c}
        nop
        jr    r31
        nop
        .word $DEADBEEF, l{a}, STRIDE
        .hword $1234, MASK
        .byte "text", 0, 1, 2
        .align4
        .block 16 $FF
"""

target = megabytes * 1000 * 1000
with open(path, "w") as out:
    text = "\n".join(head) + "\n"
    out.write(text)
    written = len(text)
    i = 0
    while written < target:
        chunk = CHUNK.format(a=i % LABELS, b=(i * 7) % LABELS, c=(i * 13) % LABELS)
        out.write(chunk)
        written += len(chunk)
        i += 1
EOF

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
