#!/usr/bin/env python3
"""Random GNU-syntax programs through GNU as, ld and objcopy, and through
quillon --syntax gnu when a quillon binary is given.

    gnu_run.py [--quillon PATH] [--header N] [--jobs N] [--origin ADDR] [--macros]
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
With --macros the programs also hold assembler macros, conditionals and
repetition (tools/programs/gnu_blocks.py), and every fourth seed is a .S
program: GNU's side first runs

    cpp -x assembler-with-cpp -I inc -DQD_BASE=0x120 -DQD_FLAG -o gnu.i gnu.S

and assembles gnu.i, quillon's is `quillon --syntax gnu --cpp --define
QD_BASE=0x120 --define QD_FLAG --include-dir inc gnu.S quillon.bin`. The
run then also takes the small programs GNU refuses (NEGATIVE of
gnu_blocks.py): GNU must print the error named there, and quillon must fail
with the same error lines and leave no image.

Exit status: 0 all agree (or skipped: a "skipped" line when GNU's tools are
not installed), 1 a difference, 2 a tool failed.

ctest runs it as gnu_syntax_differential, 300 seeds, and with --macros as
gnu_macro_differential, 300 seeds (CMakeLists.txt).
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
from programs import gnu_blocks  # noqa: E402

SCRIPT = os.path.join(HERE, "gnu-sections.ld")
TOOLS = ["mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy", "mips-linux-gnu-nm"]


def cpp_options(quillon):
    """The include folder and the constants of a .S program, as cpp's
    options or quillon's."""
    if quillon:
        out = ["--cpp"]
        for name, v in gnu_blocks.CPP_DEFINES.items():
            out += ["--define", name if v is None else "%s=0x%x" % (name, v)]
        return out + ["--include-dir", gnu_blocks.CPP_INCLUDE_DIR]
    out = ["-I", gnu_blocks.CPP_INCLUDE_DIR]
    for name, v in gnu_blocks.CPP_DEFINES.items():
        out.append("-D" + (name if v is None else "%s=0x%x" % (name, v)))
    return out


def gnu_commands(origin, source="gnu.s"):
    first = []
    if source.endswith(".S"):
        first = [["cpp", "-x", "assembler-with-cpp"] + cpp_options(False) +
                 ["-o", "gnu.i", source]]
        source = "gnu.i"
    return first + [
        ["mips-linux-gnu-as", "-march=vr4300", "-EB", "-mabi=o64", "--fatal-warnings",
         "-o", "prog.o", source],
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
    features = {"macros": True, "cpp": seed % 4 == 0} if args.macros else {}
    g = differential.GENERATORS["gnu"](seed, args.count, origin=args.origin, **features)
    g.run()
    g.write(work)
    source = g.source_name()
    for command in gnu_commands(args.origin, source):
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
        options = cpp_options(True) if source.endswith(".S") else []
        done = subprocess.run([args.quillon, "--syntax", "gnu"] + options +
                              [source, "quillon.bin"], cwd=work, capture_output=True, text=True)
        if done.returncode != 0:
            said = (done.stdout + done.stderr).strip().splitlines()
            return 1, "seed %d: quillon failed (%s):\n%s" % (
                seed, work, "\n".join(said[:12] + (["..."] if len(said) > 12 else [])))
        # Each seed prints into its own text: the seeds run in threads, which
        # share standard output.
        text = io.StringIO()
        status = gnu.first_difference(work, os.path.join(work, "quillon.bin"),
                                      os.path.join(work, "gnu.bin"), args.header, out=text)
        if status:
            return 1, "seed %d (%s): %s" % (seed, work, text.getvalue().strip())
    shutil.rmtree(work)
    return 0, None


def error_lines(text):
    """The FILE:LINE: Error: lines of a run's messages."""
    return [line for line in text.splitlines() if ": Error: " in line]


def run_negative(name, source, line, message, quillon):
    """A program GNU refuses: GNU's first error must be message at line, and
    quillon must fail with GNU's error lines and leave no image. (status,
    complaint or None)."""
    work = tempfile.mkdtemp(prefix="quillon-gnu-%s-" % name)
    with open(os.path.join(work, "case.s"), "w") as f:
        f.write(source)
    done = subprocess.run(gnu_commands(gnu.ORIGIN, "case.s")[0], cwd=work, capture_output=True,
                          text=True)
    gnu_errors = error_lines(done.stderr)
    want = "case.s:%d: Error: %s" % (line, message)
    if done.returncode == 0 or not gnu_errors or gnu_errors[0] != want:
        return 2, "%s: GNU does not say %r (%s):\n%s" % (name, want, work, done.stderr.strip())
    if quillon:
        done = subprocess.run([quillon, "--syntax", "gnu", "case.s", "quillon.bin"], cwd=work,
                              capture_output=True, text=True)
        ours = error_lines(done.stderr)
        problems = []
        if done.returncode == 0:
            problems.append("quillon succeeded")
        if os.path.exists(os.path.join(work, "quillon.bin")):
            problems.append("quillon left an image")
        if ours != gnu_errors:
            problems.append("quillon says:\n    %s\n  GNU says:\n    %s" % (
                "\n    ".join(ours) or "(no error)", "\n    ".join(gnu_errors)))
        if problems:
            return 1, "%s (%s):\n  %s" % (name, work, "\n  ".join(problems))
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
    p.add_argument("--macros", action="store_true",
                   help="macros, conditionals, repetition and .S programs")
    args = p.parse_args()
    for tool in TOOLS + (["cpp"] if args.macros else []):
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
    if args.macros:
        refused = 0
        for name, source, line, message in gnu_blocks.NEGATIVE:
            status, complaint = run_negative(name, source, line, message, args.quillon)
            if status:
                refused += 1
                print(complaint)
            worst = max(worst, status)
        print("%d of %d programs GNU refuses are refused alike%s" % (
            len(gnu_blocks.NEGATIVE) - refused, len(gnu_blocks.NEGATIVE),
            "" if args.quillon else " (GNU's side only)"))
    return worst


if __name__ == "__main__":
    sys.exit(main())
