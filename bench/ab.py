#!/usr/bin/env python3
"""Times two quillon binaries on one workload, A/B in alternation.

    python3 bench/ab.py --old OLD --new NEW [--lines 1000000] [--runs 30] [--cpu 3]

Generates the workload (bench/gen_workload.py, quillon's sources only) into
a temporary directory, checks that both binaries write the same image, then
runs them in turn, pinned to one CPU with taskset, one run of each per
round, so that a change in the machine's load meets both alike. Prints the
median wall time of each, the ratio new/old and the spread of the ratio
over the rounds.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_once(binary, workdir, cpu, image):
    command = ["taskset", "-c", str(cpu), binary, "main.asm", image]
    start = time.perf_counter()
    done = subprocess.run(command, cwd=workdir, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("ab.py: %s failed with status %d" % (binary, done.returncode))
    return elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--cpu", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    old = os.path.abspath(args.old)
    new = os.path.abspath(args.new)
    workdir = tempfile.mkdtemp(prefix="quillon-ab-")
    try:
        subprocess.run([sys.executable, os.path.join(HERE, "gen_workload.py"), workdir,
                        "--lines", str(args.lines), "--seed", str(args.seed), "--no-gnu"],
                       check=True, stdout=subprocess.DEVNULL)
        run_once(old, workdir, args.cpu, "old.z64")
        run_once(new, workdir, args.cpu, "new.z64")
        with open(os.path.join(workdir, "old.z64"), "rb") as a, \
                open(os.path.join(workdir, "new.z64"), "rb") as b:
            if a.read() != b.read():
                sys.exit("ab.py: the two binaries write different images")
        times = {old: [], new: []}
        for i in range(args.runs):
            order = (old, new) if i % 2 == 0 else (new, old)
            for binary in order:
                times[binary].append(run_once(binary, workdir, args.cpu, "ab.z64"))
        ratios = [n / o for o, n in zip(times[old], times[new])]
        m_old = statistics.median(times[old]) * 1000
        m_new = statistics.median(times[new]) * 1000
        print("lines %d, %d rounds, CPU %d" % (args.lines, args.runs, args.cpu))
        print("old %.1f ms  new %.1f ms  new/old %.3f (rounds: median %.3f, %.3f .. %.3f)"
              % (m_old, m_new, m_new / m_old, statistics.median(ratios), min(ratios),
                 max(ratios)))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
