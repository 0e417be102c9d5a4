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

The macro workload (gen_macro_workload.py: macros.s, mostly uses of GNU's
assembler macros, and flat.s, the same program written out) is proved the
same way: GNU's images of macros.s and of flat.s and `quillon --syntax gnu`
of macros.s must be identical; then GNU as + ld + objcopy of macros.s,
quillon --syntax gnu of macros.s and of flat.s are timed, with the ratios
GNU/gnu-syntax and macros/flat. While quillon refuses `.macro` (an unknown
pseudo-op), its side is skipped with a line that says so and GNU's alone is
timed.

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
import gen_macro_workload  # noqa: E402
import gen_workload  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "tests", "differential", "gnu-sections.ld")
# The workload's quillon version starts its code there (.org); the GNU
# version is laid out from the same address.
ORIGIN = "0x%x" % gen_workload.ORIGIN


def gnu_syntax_cmd(quillon, source="main.s", image="gnu-syntax.bin"):
    return [quillon, "--syntax", "gnu", "--origin", ORIGIN, source, image]


def gnu_cmds(source="main.s", image="gnu.bin"):
    stem = os.path.splitext(source)[0]
    return [[compare.GNU_AS] + compare.GNU_FLAGS + [source, "-o", stem + ".o"],
            ["mips-linux-gnu-ld", "-T", SCRIPT, "-Ttext=" + ORIGIN, "-o", stem + ".elf",
             stem + ".o"],
            [compare.GNU_OBJCOPY, "-O", "binary", stem + ".elf", image]]


def gnu_timed_cmd(source="main.s", image="gnu.bin"):
    return ["sh", "-c", " && ".join(shlex.join(c) for c in gnu_cmds(source, image))]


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


def macro_images(cwd, quillon):
    """Proves the images of the macro workload identical: (ok, whether
    quillon's side runs)."""
    runs = [(c, "gnu-macros%d.log" % i) for i, c in enumerate(gnu_cmds("macros.s", "gnu.bin"))]
    runs += [(c, "gnu-flat%d.log" % i) for i, c in enumerate(gnu_cmds("flat.s", "flat.bin"))]
    for cmd, log in runs:
        if compare.run_checked(cmd, cwd, log) != 0:
            print("  %s failed:" % os.path.basename(cmd[0]))
            compare.show_log(cwd, log)
            return False, False
    gnu = read(cwd, "gnu.bin")
    if read(cwd, "flat.bin") != gnu:
        print("  GNU's images of macros.s and flat.s differ: the workload's expansion is wrong")
        return False, False
    if compare.run_checked(gnu_syntax_cmd(quillon, "macros.s"), cwd, "macros.log") != 0:
        with open(os.path.join(cwd, "macros.log")) as f:
            said = f.read()
        if "unknown pseudo-op: `.macro'" in said:
            print("  skipped: quillon --syntax gnu refuses .macro (unknown pseudo-op); "
                  "GNU's side alone is timed")
            return True, False
        print("  quillon --syntax gnu failed on macros.s:")
        compare.show_log(cwd, "macros.log")
        return False, False
    if compare.run_checked(gnu_syntax_cmd(quillon, "flat.s", "flat-syntax.bin"), cwd,
                           "flat.log") != 0:
        print("  quillon --syntax gnu failed on flat.s:")
        compare.show_log(cwd, "flat.log")
        return False, False
    for name in ("gnu-syntax.bin", "flat-syntax.bin"):
        ours = read(cwd, name)
        if ours != gnu:
            print("  quillon --syntax gnu (%s): %d bytes, GNU: %d bytes, they differ" % (
                name, len(ours), len(gnu)))
            return False, False
    return True, True


def macro_workload(args, quillon, n):
    """The macro workload of n lines: (ok, table row or None)."""
    name = gen_workload.size_name(n)
    cwd = os.path.join(args.workdir, "macros-" + name)
    stats = gen_macro_workload.generate(cwd, n, args.seed)
    ok, ours = macro_images(cwd, quillon)
    print("  %s macros: images %s (%d bytes)" % (
        name, "identical" if ok and ours else "of GNU identical" if ok else "DIFFER",
        stats["body_bytes"]))
    if not ok:
        return False, None
    runs = 1 if args.quick else (args.runs or (7 if n >= 1000000 else 15))
    cmds = [gnu_timed_cmd("macros.s")]
    if ours:
        cmds += [gnu_syntax_cmd(quillon, "macros.s"),
                 gnu_syntax_cmd(quillon, "flat.s", "flat-syntax.bin")]
    times = compare.time_loop(cmds, cwd, runs, 0 if args.quick else 1)
    return True, (n, stats["lines"], runs, [statistics.median(t) for t in times])


def print_macro_rows(rows):
    print()
    print("Macro workload, median wall time of %s rounds (pinned to CPU %d):" % (
        "/".join(sorted({str(r[2]) for r in rows})), compare.CPU))
    print("%-5s %8s  %14s  %14s  %12s  %10s  %12s" % (
        "size", "lines", "GNU as+ld+cp", "--syntax gnu", "flat.s", "GNU/gnu", "macros/flat"))
    for n, lines, _, medians in rows:
        gnu = medians[0]
        if len(medians) == 1:
            print("%-5s %8d  %14s  %14s" % (compare.display_name(n), lines, compare.fmt_time(gnu),
                                            "(skipped)"))
            continue
        g, flat = medians[1], medians[2]
        print("%-5s %8d  %14s  %14s  %12s  %9.2fx  %11.2fx" % (
            compare.display_name(n), lines, compare.fmt_time(gnu), compare.fmt_time(g),
            compare.fmt_time(flat), gnu / g, g / flat))


def main():
    ap = argparse.ArgumentParser(description="quillon --syntax gnu against GNU and quillon")
    ap.add_argument("--quillon", required=True)
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--quick", action="store_true", help="10k lines, one run")
    ap.add_argument("--runs", type=int, default=0, help="rounds (default 15, 7 at 1M)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--sizes", default="1000000", help="comma-separated sizes in lines")
    ap.add_argument("--workloads", default="plain,macros",
                    help="plain (the generated workload), macros (the macro workload) or both")
    args = ap.parse_args()
    workloads = args.workloads.split(",")
    if not (shutil.which(compare.GNU_AS) and shutil.which("mips-linux-gnu-ld")):
        print("skipped: GNU binutils for MIPS are not installed")
        return 0
    quillon = os.path.abspath(args.quillon)
    sizes = [10000] if args.quick else [int(s) for s in args.sizes.split(",")]
    ok = True
    rows = []
    macro_rows = []
    for n in sizes:
        if "macros" in workloads:
            same, row = macro_workload(args, quillon, n)
            ok &= same
            if row:
                macro_rows.append(row)
        if "plain" not in workloads:
            continue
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
    if macro_rows:
        print_macro_rows(macro_rows)
    if not ok:
        print("\nFAILED: see the messages above")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
