#!/usr/bin/env python3
"""Times quillon on symbol tables of names that share one hash value.

    python3 bench/collisions.py --old OLD --new NEW [--counts 100000,1000000]
                                [--runs 3] [--limit 120] [--cpu 0]

For each count it makes two sets of names of twelve bytes: names that all
share one value of the name hash the symbol indexes had before it took a
per-run key (printed by bench/collision_names.cpp, compiled here with c++),
and random names of the same length and alphabet. Each set becomes two
sources assembled with --extended and --symbols: one label a line
("NAME: .word NAME") and one constant a line ("NAME equ V", then a
".word NAME" for each). Each binary assembles each source, pinned to one
CPU, the median of --runs runs; a run longer than --limit seconds is
stopped and shown as "> limit", and one of more than 10 s is not repeated. The images and symbol
files of every finished run of a source must be the same, whichever binary
and whichever run (the new binary draws a new key each run), or the script
fails.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"


def colliding_names(generator, count):
    done = subprocess.run([generator, str(count)], check=True, stdout=subprocess.PIPE)
    return done.stdout.decode().split()


def random_names(count, seed):
    rng = random.Random(seed)
    names = set()
    while len(names) < count:
        names.add(rng.choice(ALPHABET[:52]) + "".join(rng.choice(ALPHABET) for _ in range(11)))
    return sorted(names, key=lambda _: rng.random())


def write_sources(workdir, stem, names):
    labels = os.path.join(workdir, stem + "-labels.asm")
    with open(labels, "w") as f:
        f.writelines("%s: .word %s\n" % (n, n) for n in names)
    constants = os.path.join(workdir, stem + "-constants.asm")
    with open(constants, "w") as f:
        f.writelines("%s equ %d\n" % (n, i & 0xFFFF) for i, n in enumerate(names))
        f.writelines(".word %s\n" % n for n in names)
    return [("labels", labels), ("constants", constants)]


def run_once(binary, source, cpu, limit, outputs):
    image = source + ".z64"
    symbols = source + ".sym"
    command = ["taskset", "-c", str(cpu), binary, "--extended", "--symbols", symbols, source, image]
    start = time.perf_counter()
    try:
        done = subprocess.run(command, cwd=os.path.dirname(source), stdout=subprocess.DEVNULL,
                              timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("collisions.py: %s failed on %s with status %d" % (binary, source, done.returncode))
    with open(image, "rb") as a, open(symbols, "rb") as b:
        written = (a.read(), b.read())
    if outputs and outputs[0] != written:
        sys.exit("collisions.py: %s wrote other outputs for %s" % (binary, source))
    outputs.append(written)
    return elapsed


def time_binary(binary, source, cpu, limit, runs, outputs):
    times = []
    for _ in range(runs):
        elapsed = run_once(binary, source, cpu, limit, outputs)
        if elapsed is None:
            return None
        times.append(elapsed)
        if elapsed > 10:
            break  # a run this slow tells enough
    return statistics.median(times)


def shown(seconds, limit):
    if seconds is None:
        return "> %d s" % limit
    return "%.3f s" % seconds if seconds >= 1 else "%.1f ms" % (seconds * 1000)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--counts", default="100000,1000000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--limit", type=float, default=120)
    ap.add_argument("--cpu", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    binaries = [("old", os.path.abspath(args.old)), ("new", os.path.abspath(args.new))]
    workdir = tempfile.mkdtemp(prefix="quillon-collisions-")
    try:
        generator = os.path.join(workdir, "collision_names")
        subprocess.run(["c++", "-O2", "-o", generator, os.path.join(HERE, "collision_names.cpp")],
                       check=True)
        print("| names | kind | table | old | new | new / random names |")
        print("|---|---|---|---|---|---|")
        for count in (int(c) for c in args.counts.split(",")):
            sets = [("colliding", colliding_names(generator, count)),
                    ("random", random_names(count, args.seed))]
            results = {}
            for stem, names in sets:
                for table, source in write_sources(workdir, "%s-%d" % (stem, count), names):
                    outputs = []
                    for label, binary in binaries:
                        results[(stem, table, label)] = time_binary(
                            binary, source, args.cpu, args.limit, args.runs, outputs)
                    for path in (source, source + ".z64", source + ".sym"):
                        if os.path.exists(path):
                            os.remove(path)
            for stem, _ in sets:
                for table in ("labels", "constants"):
                    old = results[(stem, table, "old")]
                    new = results[(stem, table, "new")]
                    base = results[("random", table, "new")]
                    ratio = "%.2f" % (new / base) if new is not None and base else "-"
                    print("| %d | %s | %s | %s | %s | %s |" % (
                        count, stem, table, shown(old, args.limit), shown(new, args.limit), ratio))
                    sys.stdout.flush()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
