#!/usr/bin/env python3
"""Random GNU-syntax programs through GNU as, ld and objcopy, and through
quillon --syntax gnu when a quillon binary is given.

    gnu_run.py [--quillon PATH] [--header N] [--jobs N] [--origin ADDR]
               SEED[-LAST] [COUNT]

Each seed from SEED to LAST gives a program of COUNT statements (default
400) from tools/programs/gnu.py. GNU builds it with the commands of
docs/gnu-sections.md:

    mips-linux-gnu-as -march=vr4300 -EB -mabi=o64 --fatal-warnings -o prog.o gnu.s
    mips-linux-gnu-ld -T tests/differential/gnu-sections.ld -Ttext=ORIGIN \\
        --fatal-warnings -o prog.elf prog.o
    mips-linux-gnu-objcopy -O binary prog.elf gnu.bin

and the run checks that GNU took the program without a word, that every
label is where the generator's layout (the rules of docs/gnu-sections.md)
puts it and that the image ends where it says. With --quillon it then runs
`quillon --syntax gnu gnu.s quillon.bin` in the program's folder and
compares quillon.bin, less its first N bytes (--header N: 64 for an image
with the cartridge header), with gnu.bin byte for byte, naming the first
statement that differs. The folder of a failing seed is kept and named.
Exit status: 0 all agree (or skipped: a "skipped" line when GNU's tools are
not installed), 1 a difference, 2 a tool failed.

ctest runs it as gnu_syntax_differential, 300 seeds (CMakeLists.txt).
"""

import argparse
import io
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from programs import differential  # noqa: E402
from programs import gnu  # noqa: E402

SCRIPT = os.path.join(HERE, "gnu-sections.ld")
TOOLS = ["mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy", "mips-linux-gnu-nm"]


def gnu_commands(origin):
    return [
        ["mips-linux-gnu-as", "-march=vr4300", "-EB", "-mabi=o64", "--fatal-warnings",
         "-o", "prog.o", "gnu.s"],
        ["mips-linux-gnu-ld", "-T", SCRIPT, "-Ttext=0x%x" % origin, "--fatal-warnings",
         "-o", "prog.elf", "prog.o"],
        ["mips-linux-gnu-objcopy", "-O", "binary", "prog.elf", "gnu.bin"],
    ]


def check_layout(work):
    """The labels' addresses in prog.elf against symbols.tsv; a list of
    complaints."""
    out = subprocess.run(["mips-linux-gnu-nm", "prog.elf"], cwd=work, capture_output=True,
                         text=True, check=True).stdout
    actual = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            actual[parts[2]] = int(parts[0], 16) & 0xFFFFFFFF   # nm sign-extends
    problems = []
    with open(os.path.join(work, "symbols.tsv")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for name, address in rows:
        want = int(address, 16)
        if name == "(end)":
            continue
        if actual.get(name) != want:
            got = "missing" if name not in actual else "%08x" % actual[name]
            problems.append("label %s at %s, the layout says %08x" % (name, got, want))
    return problems


def run_seed(seed, args):
    work = tempfile.mkdtemp(prefix="quillon-gnu-%d-" % seed)
    g = differential.GENERATORS["gnu"](seed, args.count, origin=args.origin)
    g.run()
    g.write(work)
    for command in gnu_commands(args.origin):
        done = subprocess.run(command, cwd=work, capture_output=True, text=True)
        if done.returncode != 0 or done.stderr.strip():
            return 2, "seed %d: %s refused the program (%s):\n%s" % (
                seed, command[0], work, (done.stderr or done.stdout).strip())
    problems = check_layout(work)
    size = os.path.getsize(os.path.join(work, "gnu.bin"))
    if size != g.image_end - args.origin:
        problems.append("image of %d bytes, the layout says %d" % (size, g.image_end - args.origin))
    if problems:
        return 1, "seed %d: the layout rules do not give GNU's (%s):\n  %s" % (
            seed, work, "\n  ".join(problems[:10]))
    if args.quillon:
        done = subprocess.run([args.quillon, "--syntax", "gnu", "gnu.s", "quillon.bin"],
                              cwd=work, capture_output=True, text=True)
        if done.returncode != 0:
            return 1, "seed %d: quillon failed (%s):\n%s" % (seed, work, done.stdout + done.stderr)
        # Each seed prints into its own text: the seeds run in threads, which
        # share standard output.
        text = io.StringIO()
        status = gnu.first_difference(work, os.path.join(work, "quillon.bin"),
                                      os.path.join(work, "gnu.bin"), args.header, out=text)
        if status:
            return 1, "seed %d (%s): %s" % (seed, work, text.getvalue().strip())
    shutil.rmtree(work)
    return 0, None


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("seeds")
    p.add_argument("count", nargs="?", type=int, default=400)
    p.add_argument("--quillon")
    p.add_argument("--header", type=int, default=0)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--origin", type=lambda t: int(t, 0), default=gnu.ORIGIN)
    args = p.parse_args()
    for tool in TOOLS:
        if not shutil.which(tool):
            # Without GNU's tools there is nothing to compare with: the run
            # is skipped, which ctest counts as passed.
            print("skipped: %s is not installed (Debian package binutils-mips-linux-gnu)" % tool)
            return 0
    if args.quillon:
        args.quillon = os.path.abspath(args.quillon)
    first, _, last = args.seeds.partition("-")
    seeds = range(int(first), int(last or first) + 1)
    worst = failed = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for status, message in pool.map(lambda s: run_seed(s, args), seeds):
            if status:
                failed += 1
                print(message)
            worst = max(worst, status)
    what = "quillon and GNU agree" if args.quillon else "GNU takes the program and the layout holds"
    print("%d passed, %d failed (%s; %d statements each)" % (len(seeds) - failed, failed, what,
                                                            args.count))
    return worst


if __name__ == "__main__":
    sys.exit(main())
