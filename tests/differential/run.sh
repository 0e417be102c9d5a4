#!/usr/bin/env bash
# Assembles random programs with quillon and with GNU as and prints every
# word in which the two images differ.
#
#   run.sh [--extended] SEED[-LAST] COUNT [QUILLON]
#
# Each seed from SEED to LAST (or SEED alone) gives a program of COUNT
# statements. Without --extended the program is in the default language and
# quillon assembles it twice, without and with --extended, to the same
# image; with --extended it is in the extended language and quillon assembles
# it with --extended. QUILLON is the quillon binary (default: build/quillon
# beside the sources). The generated files of a seed stay in a temporary
# directory that is named at the end when the images differ. Exit status:
# 0 same, 1 different, 2 a tool failed.
set -uo pipefail

extended=
if [ "${1:-}" = --extended ]; then
  extended=--extended
  shift
fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 [--extended] SEED[-LAST] COUNT [QUILLON]" >&2
  exit 2
fi
first=${1%-*}
last=${1#*-}
count=$2
here=$(cd "$(dirname "$0")" && pwd)
quillon=${3:-$here/../../build/quillon}
quillon=$(cd "$(dirname "$quillon")" && pwd)/$(basename "$quillon")

for tool in python3 mips-linux-gnu-as mips-linux-gnu-objcopy; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[ -x "$quillon" ] || { echo "no quillon binary at $quillon" >&2; exit 2; }

# Runs one seed; its status as the script's.
run_seed() {
  local seed=$1 work status
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-diff-XXXXXX")
  python3 "$here/gen.py" gen "$seed" "$count" "$work" $extended || return 2

  if [ -z "$extended" ]; then
    # The same image with --extended, and the same text printed.
    (cd "$work" && "$quillon" --extended quillon.asm quillon.bin >extended.out
     echo "exit $?" >>extended.out; mv quillon.bin extended.bin 2>/dev/null)
  fi
  if ! (cd "$work" && "$quillon" $extended quillon.asm quillon.bin >quillon.out); then
    cat "$work/quillon.out"
    echo
    echo "quillon $extended failed on $work/quillon.asm (seed $seed)"
    return 1
  fi
  if [ -z "$extended" ]; then
    if ! cmp -s <(cat "$work/quillon.out"; echo "exit 0") "$work/extended.out" ||
       ! cmp "$work/quillon.bin" "$work/extended.bin"; then
      echo "quillon --extended gives another output or image for $work/quillon.asm (seed $seed)"
      return 1
    fi
  fi
  if ! (cd "$work" &&
        mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB --fatal-warnings -o gnu.o gnu.s &&
        mips-linux-gnu-objcopy -O binary -j .text gnu.o gnu.bin); then
    echo "GNU as refused $work/gnu.s (seed $seed): the generator wrote something GNU does not take"
    return 2
  fi

  python3 "$here/gen.py" compare "$work" "$work/quillon.bin" "$work/gnu.bin" "$seed"
  status=$?
  if [ $status -eq 0 ]; then
    echo "seed $seed, $count statements${extended:+ (extended)}: same"
    rm -rf "$work"
  else
    echo "files kept in $work"
  fi
  return $status
}

worst=0
for ((seed = first; seed <= last; seed++)); do
  run_seed "$seed"
  status=$?
  [ $status -gt $worst ] && worst=$status
done
exit $worst
