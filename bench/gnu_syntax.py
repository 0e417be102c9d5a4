#!/usr/bin/env python3
"""Times quillon's GNU syntax on the GNU version of the generated workload.

For each size: generates the workload (gen_workload.py writes each program in
both syntaxes), then proves three images identical before timing anything:
`quillon --syntax gnu` of main.s, GNU as + ld (tests/differential/
gnu-sections.ld) + objcopy -O binary of main.s, and the body (the image
without its 64-byte header) of quillon of main.asm. It then times the three
in rounds of one run each, pinned to one CPU, the order switched every
round, and prints the medians and the ratios GNU/gnu-syntax and
gnu-syntax/quillon.

Exit status: 0 when every image matched, 1 when one differed or a run
failed. Normally started by bench/gnu_syntax.sh.
"""

import argparse
import os
import shlex
import shutil
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import gen_workload  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "tests", "differential", "gnu-sections.ld")
# The workload's quillon version starts its code there (.org); the GNU
# version is laid out from the same address.
ORIGIN = "0x%x" % gen_workload.ORIGIN


def gnu_syntax_cmd(quillon):
    return [quillon, "--syntax", "gnu", "--origin", ORIGIN, "main.s", "gnu-syntax.bin"]


def gnu_cmds():
    return [compare.gnu_cmd(),
            ["mips-linux-gnu-ld", "-T", SCRIPT, "-Ttext=" + ORIGIN, "-o", "bench.elf", "bench.o"],
            [compare.GNU_OBJCOPY, "-O", "binary", "bench.elf", "gnu.bin"]]


def gnu_timed_cmd():
    return ["sh", "-c", " && ".join(shlex.join(c) for c in gnu_cmds())]


def read(cwd, name):
    with open(os.path.join(cwd, name), "rb") as f:
        return f.read()


def same_images(cwd, quillon):
    runs = [(compare.quillon_cmd(quillon), "quillon.log"),
            (gnu_syntax_cmd(quillon), "gnu-syntax.log")]
    runs += [(c, "gnu%d.log" % i) for i, c in enumerate(gnu_cmds())]
    for cmd, log in runs:
        if compare.run_checked(cmd, cwd, log) != 0:
            print("  %s failed:" % os.path.basename(cmd[0]))
            compare.show_log(cwd, log)
            return False
    body = read(cwd, "bench.v64")[compare.HEADER_SIZE:]
    ours = read(cwd, "gnu-syntax.bin")
    gnu = read(cwd, "gnu.bin")
    if ours != gnu:
        print("  quillon --syntax gnu: %d bytes, GNU: %d bytes, they differ" % (len(ours), len(gnu)))
        return False
    if body != gnu:
        print("  quillon's body of main.asm differs from the GNU version's image")
        return False
    return True


def main():
    ap = argparse.ArgumentParser(description="quillon --syntax gnu against GNU and quillon")
    ap.add_argument("--quillon", required=True)
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--quick", action="store_true", help="10k lines, one run")
    ap.add_argument("--runs", type=int, default=0, help="rounds (default 15, 7 at 1M)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--sizes", default="1000000", help="comma-separated sizes in lines")
    args = ap.parse_args()
    if not (shutil.which(compare.GNU_AS) and shutil.which("mips-linux-gnu-ld")):
        print("skipped: GNU binutils for MIPS are not installed")
        return 0
    quillon = os.path.abspath(args.quillon)
    sizes = [10000] if args.quick else [int(s) for s in args.sizes.split(",")]
    ok = True
    rows = []
    for n in sizes:
        name = gen_workload.size_name(n)
        cwd = os.path.join(args.workdir, name)
        stats = gen_workload.generate(cwd, n, args.seed, True)
        same = same_images(cwd, quillon)
        print("  %s: images %s (%d bytes)" % (name, "identical" if same else "DIFFER",
                                              stats["body_bytes"]))
        ok &= same
        if not same:
            continue
        runs = 1 if args.quick else (args.runs or (7 if n >= 1000000 else 15))
        warmup = 0 if args.quick else 1
        cmds = [gnu_syntax_cmd(quillon), gnu_timed_cmd(), compare.quillon_cmd(quillon)]
        times = compare.time_loop(cmds, cwd, runs, warmup)
        rows.append((n, stats["lines"], runs, [statistics.median(t) for t in times]))
    if rows:
        print()
        print("Median wall time of %s rounds (pinned to CPU %d):" % (
            "/".join(sorted({str(r[2]) for r in rows})), compare.CPU))
        print("%-5s %8s  %12s  %14s  %12s  %10s  %14s" % (
            "size", "lines", "--syntax gnu", "GNU as+ld+cp", "quillon", "GNU/gnu",
            "gnu/quillon"))
        for n, lines, _, (g, gnu, q) in rows:
            print("%-5s %8d  %12s  %14s  %12s  %9.2fx  %13.2fx" % (
                compare.display_name(n), lines, compare.fmt_time(g), compare.fmt_time(gnu),
                compare.fmt_time(q), gnu / g, g / q))
    if not ok:
        print("\nFAILED: see the messages above")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
