#!/usr/bin/env python3
"""Compares quillon with GNU as on generated workloads.

For each size: generates the workload (gen_workload.py), assembles it with
both assemblers, proves that quillon's image body (the image without its
64-byte header) equals GNU's flat binary of .text byte for byte, then times
both over repeated runs pinned to one CPU (GNU as followed by objcopy, the
two steps from a source to a flat binary) and measures the peak memory of
each. quillon also assembles the workload with --extended, which must write
the same image; the two quillon runs are timed in rounds of one run each,
the order switched every round, so that a change in the machine's load meets
both alike. hyperfine, when installed, times GNU in a block of runs after a
warm-up run; --alternate (or a machine without hyperfine) times GNU in the
rounds too. Prints medians, lines per second, the ratio --extended/default,
the ratio GNU/quillon, the scaling ratio time(1M)/time(100k) and the peak
memory.

Exit status: 0 when every body matched, 1 when a body differed or an
assembler failed, 2 on a usage error. Without GNU binutils for MIPS the
comparison and GNU's timings are skipped (and said so).

Normally started by bench/run.sh, which builds quillon and makes the
working directory.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_workload  # noqa: E402

GNU_AS = "mips-linux-gnu-as"
GNU_OBJCOPY = "mips-linux-gnu-objcopy"
GNU_FLAGS = ["-march=vr4300", "-mabi=o64", "-EB"]
HEADER_SIZE = 64
# The CPU the timed runs are pinned to: the lowest this process may run on
# (a CI runner's cpuset need not hold CPU 0).
CPU = min(os.sched_getaffinity(0))


def quillon_cmd(quillon, extended=False):
    if extended:
        return [quillon, "--extended", "main.asm", "extended.v64"]
    return [quillon, "main.asm", "bench.v64"]


def same_with_extended(cwd, quillon):
    """Assembles with --extended; True when it writes the image that the
    default run wrote."""
    if run_checked(quillon_cmd(quillon, extended=True), cwd, "extended.log") != 0:
        print("  quillon --extended failed:")
        show_log(cwd, "extended.log")
        return False
    with open(os.path.join(cwd, "bench.v64"), "rb") as a, \
            open(os.path.join(cwd, "extended.v64"), "rb") as b:
        if a.read() == b.read():
            return True
    print("  quillon --extended wrote another image")
    return False


def gnu_cmd():
    return [GNU_AS] + GNU_FLAGS + ["main.s", "-o", "bench.o"]


def objcopy_cmd():
    return [GNU_OBJCOPY, "-O", "binary", "-j", ".text", "bench.o", "gnu.bin"]


def gnu_timed_cmd():
    """GNU's way from the source to a flat binary, as one command: as, then
    objcopy, as quillon goes from the source to an image in one run."""
    return ["sh", "-c", shlex.join(gnu_cmd()) + " && " + shlex.join(objcopy_cmd())]


def run_checked(cmd, cwd, log):
    with open(os.path.join(cwd, log), "wb") as out:
        p = subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
    return p.returncode


def show_log(cwd, log, lines=20):
    with open(os.path.join(cwd, log), "rb") as f:
        text = f.read().decode("latin-1").splitlines()
    for line in text[-lines:]:
        print("    " + line)


def gnu_listing_line(cwd, offset):
    """The line of GNU's listing whose bytes cover the body offset."""
    lst = os.path.join(cwd, "gnu.lst")
    subprocess.run([GNU_AS] + GNU_FLAGS + ["-aln=" + lst, "main.s", "-o",
                                           "listing.o"],
                   cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # "LINE ADDR BYTES<tab>SOURCE"; long data continues on lines without
    # an address, so the statement is the last one that starts at or below
    # the offset.
    pat = re.compile(r"^\s*\d+\s+([0-9a-f]{4,8})\s+[0-9A-F]+\s+(.*)$")
    found = None
    try:
        with open(lst, encoding="latin-1") as f:
            for line in f:
                m = pat.match(line)
                if m:
                    addr = int(m.group(1), 16)
                    if addr > offset:
                        break
                    found = m.group(2).strip()
    except OSError:
        pass
    return found


def compare_bodies(cwd, quillon):
    """Assembles with both; returns True when the bodies are identical."""
    if run_checked(quillon_cmd(quillon), cwd, "quillon.log") != 0:
        print("  quillon failed:")
        show_log(cwd, "quillon.log")
        return False
    if run_checked(gnu_cmd(), cwd, "gnu.log") != 0:
        print("  GNU as failed (the generator wrote a line it refuses):")
        show_log(cwd, "gnu.log")
        return False
    if os.path.getsize(os.path.join(cwd, "gnu.log")):
        print("  GNU as warned:")
        show_log(cwd, "gnu.log")
    if run_checked(objcopy_cmd(), cwd, "objcopy.log") != 0:
        print("  objcopy failed:")
        show_log(cwd, "objcopy.log")
        return False
    with open(os.path.join(cwd, "bench.v64"), "rb") as f:
        image = f.read()
    with open(os.path.join(cwd, "gnu.bin"), "rb") as f:
        gnu = f.read()
    body = image[HEADER_SIZE:]
    if image[:4] != b"\x80\x37\x12\x40":
        print("  quillon's image does not start with a cartridge header")
        return False
    if body == gnu:
        return True
    print("  bodies differ: quillon %d bytes, GNU %d bytes" % (len(body), len(gnu)))
    n = min(len(body), len(gnu))
    first = next((i for i in range(n) if body[i] != gnu[i]), n)
    differing = sum(1 for i in range(0, n - 3, 4) if body[i:i + 4] != gnu[i:i + 4])
    w = first & ~3
    print("  first difference at body offset 0x%X (address 0x%X): "
          "quillon %s, GNU %s; %d words differ" % (
              first, gen_workload.ORIGIN + first, body[w:w + 4].hex(),
              gnu[w:w + 4].hex(), differing))
    src = gnu_listing_line(cwd, w)
    if src:
        print("  GNU source of that word: %s" % src)
    return False


def peak_rss_kb(cmd, cwd):
    """Peak resident memory of one run in KiB, or None without /usr/bin/time
    (a child forked from this script would count the script's own memory)."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    out = os.path.join(cwd, "time.log")
    subprocess.run(["/usr/bin/time", "-v", "-o", out] + cmd, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if "Maximum resident set size" in line:
                return int(line.split(":")[1])
    return None


def fmt_mem(kb):
    return "n/a" if kb is None else "%.1f MiB" % (kb / 1024)


def time_hyperfine(cmds, cwd, runs, warmup):
    out = os.path.join(cwd, "hyperfine.json")
    argv = ["hyperfine", "-N", "--style", "none", "--runs", str(runs),
            "--warmup", str(warmup), "--export-json", out]
    if shutil.which("taskset"):
        argv = ["taskset", "-c", str(CPU)] + argv
    argv += [shlex.join(c) for c in cmds]
    p = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    if p.returncode != 0:
        print("  hyperfine failed (%d), timing GNU in the loop: %s" % (
            p.returncode, p.stderr.decode(errors="replace").strip()[:300]))
        return None
    with open(out) as f:
        results = json.load(f)["results"]
    return [r["times"] for r in results]


def run_once(cmd, cwd):
    """Wall time of one run of cmd in cwd, its output discarded."""
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
        here = os.getcwd()
        os.chdir(cwd)
        try:
            t0 = time.perf_counter()
            pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
            _, status = os.waitpid(pid, 0)
            t1 = time.perf_counter()
        finally:
            os.chdir(here)
    finally:
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed" % cmd[0])
    return t1 - t0


def time_loop(cmds, cwd, runs, warmup):
    """Runs the commands in turn, warmup + runs rounds, pinned to one CPU;
    every other round in the reverse order."""
    old = os.sched_getaffinity(0)
    try:
        os.sched_setaffinity(0, {CPU})
    except OSError:
        pass
    try:
        all_times = [[] for _ in cmds]
        for i in range(warmup + runs):
            order = list(zip(all_times, cmds))
            for times, cmd in (order if i % 2 == 0 else reversed(order)):
                t = run_once(cmd, cwd)
                if i >= warmup:
                    times.append(t)
        return all_times
    finally:
        os.sched_setaffinity(0, old)


def fmt_time(t):
    return "%.1f ms" % (t * 1000) if t < 1 else "%.3f s" % t


def display_name(n):
    return gen_workload.size_name(n).upper().replace("K", "k")


def fmt_rate(lines, t):
    r = lines / t
    return "%.2fM" % (r / 1e6) if r >= 1e6 else "%.0fk" % (r / 1e3)


def main():
    ap = argparse.ArgumentParser(description="quillon against GNU as")
    ap.add_argument("--quillon", required=True, help="the quillon binary")
    ap.add_argument("--workdir", required=True, help="where workloads go")
    ap.add_argument("--quick", action="store_true",
                    help="10k lines only, one timing run (for CI)")
    ap.add_argument("--runs", type=int, default=0,
                    help="timing runs per command (default 10, 5 at 1M)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--sizes", default="10000,100000,1000000",
                    help="comma-separated sizes in lines")
    ap.add_argument("--alternate", action="store_true",
                    help="time the assemblers in alternating rounds, not hyperfine")
    args = ap.parse_args()

    quillon = os.path.abspath(args.quillon)
    sizes = [10000] if args.quick else [int(s) for s in args.sizes.split(",")]
    have_gnu = bool(shutil.which(GNU_AS) and shutil.which(GNU_OBJCOPY))
    use_hyperfine = not args.alternate and bool(shutil.which("hyperfine"))
    if not have_gnu:
        print("note: %s/%s not found (Debian package binutils-mips-linux-gnu):"
              " no comparison, quillon timed alone" % (GNU_AS, GNU_OBJCOPY))

    ok = True
    rows = []
    for n in sizes:
        name = gen_workload.size_name(n)
        cwd = os.path.join(args.workdir, name)
        stats = gen_workload.generate(cwd, n, args.seed, have_gnu)
        assert stats["mnemonics"] >= 130, stats
        assert stats["labels"] == gen_workload.LABEL_COUNT, stats
        assert stats["constants"] == gen_workload.CONSTANT_COUNT, stats
        assert stats["include_files"] == 8, stats
        if have_gnu:
            same = compare_bodies(cwd, quillon)
            print("  %s: bodies %s (%d bytes)" % (
                name, "identical" if same else "DIFFER", stats["body_bytes"]))
            ok &= same
            if not same:
                continue
        elif run_checked(quillon_cmd(quillon), cwd, "quillon.log") != 0:
            print("  quillon failed:")
            show_log(cwd, "quillon.log")
            ok = False
            continue
        if not same_with_extended(cwd, quillon):
            ok = False
            continue
        print("  %s: the image with --extended is identical" % name)

        runs = 1 if args.quick else (args.runs or (7 if n >= 1000000 else 15))
        warmup = 0 if args.quick else 1
        ours = [quillon_cmd(quillon), quillon_cmd(quillon, extended=True)]
        gnu = [gnu_timed_cmd()] if have_gnu else []
        gnu_times = time_hyperfine(gnu, cwd, runs, warmup) if gnu and use_hyperfine else None
        if gnu_times is None:
            times = time_loop(ours + gnu, cwd, runs, warmup)
        else:
            times = time_loop(ours, cwd, runs, warmup) + gnu_times
        # Columns: quillon, GNU, quillon --extended.
        medians = [statistics.median(t) for t in times]
        medians = [medians[0]] + medians[2:] + [medians[1]]
        mems = [peak_rss_kb(c, cwd) for c in [ours[0]] + gnu + [ours[1]]]
        rows.append((name, n, stats["lines"], runs, medians, mems))

    if rows:
        how = "GNU by hyperfine, " if use_hyperfine and have_gnu else ""
        print()
        print("Median wall time of %s runs (%salternating rounds, pinned to CPU %d):" % (
            "/".join(sorted({str(r[3]) for r in rows})), how, CPU))
        head = "%-5s %8s  %10s %8s  %10s %9s" % ("size", "lines", "quillon", "lines/s",
                                                 "--extended", "ext/def")
        if have_gnu:
            head += "  %10s %8s  %11s" % ("GNU", "lines/s", "GNU/quillon")
        head += "  %12s" % "quillon RSS"
        if have_gnu:
            head += "  %10s" % "GNU RSS"
        head += "  %12s" % "--ext RSS"
        print(head)
        for name, n, lines, runs, med, mem in rows:
            line = "%-5s %8d  %10s %8s  %10s %8.3fx" % (display_name(n), lines,
                                                       fmt_time(med[0]),
                                                       fmt_rate(lines, med[0]),
                                                       fmt_time(med[-1]),
                                                       med[-1] / med[0])
            if have_gnu:
                line += "  %10s %8s  %10.2fx" % (fmt_time(med[1]),
                                                fmt_rate(lines, med[1]),
                                                med[1] / med[0])
            line += "  %12s" % fmt_mem(mem[0])
            if have_gnu:
                line += "  %10s" % fmt_mem(mem[1])
            line += "  %12s" % fmt_mem(mem[-1])
            print(line)
        by = {r[1]: r for r in rows}
        if 100000 in by and 1000000 in by:
            a, b = by[100000][4], by[1000000][4]
            text = "Scaling time(1M)/time(100k): quillon %.2f" % (b[0] / a[0])
            if have_gnu:
                text += ", GNU %.2f" % (b[1] / a[1])
            print(text + " (10.00 is linear)")
        if any(m is None for r in rows for m in r[5]):
            print("(peak memory needs /usr/bin/time, Debian package time)")
    if not ok:
        print("\nFAILED: see the messages above")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
