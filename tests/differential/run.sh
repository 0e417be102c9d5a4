#!/usr/bin/env bash
# Assembles one random program with quillon and with GNU as and prints every
# word in which the two images differ.
#
#   run.sh SEED COUNT [QUILLON]
#
# QUILLON is the quillon binary (default: build/quillon beside the sources).
# The generated files stay in a temporary directory that is named at the end
# when the images differ. Exit status: 0 same, 1 different, 2 a tool failed.
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 SEED COUNT [QUILLON]" >&2
  exit 2
fi
seed=$1
count=$2
here=$(cd "$(dirname "$0")" && pwd)
quillon=${3:-$here/../../build/quillon}
quillon=$(cd "$(dirname "$quillon")" && pwd)/$(basename "$quillon")

for tool in python3 mips-linux-gnu-as mips-linux-gnu-objcopy; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[ -x "$quillon" ] || { echo "no quillon binary at $quillon" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-diff-XXXXXX")
python3 "$here/gen.py" gen "$seed" "$count" "$work" || exit 2

if ! (cd "$work" && "$quillon" quillon.asm quillon.bin >quillon.out); then
  cat "$work/quillon.out"
  echo
  echo "quillon failed on $work/quillon.asm (seed $seed)"
  exit 1
fi
if ! (cd "$work" &&
      mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB --fatal-warnings -o gnu.o gnu.s &&
      mips-linux-gnu-objcopy -O binary -j .text gnu.o gnu.bin); then
  echo "GNU as refused $work/gnu.s (seed $seed): the generator wrote something GNU does not take"
  exit 2
fi

python3 "$here/gen.py" compare "$work" "$work/quillon.bin" "$work/gnu.bin" "$seed"
status=$?
if [ $status -eq 0 ]; then
  echo "seed $seed, $count statements: same"
  rm -rf "$work"
else
  echo "files kept in $work"
fi
exit $status
