#!/usr/bin/env python3
"""Runs random programs through an old and a new quillon and compares every result.

    differential.py --old A --new B [--cpu-seconds S] [--jobs J] [--seed N]
                    [--save DIR] [--max-programs M]

Each worker makes programs of two kinds: the differential generator's
(tests/differential/gen.py, random seed and length) and mutants of the
gathered inputs (the fuzz corpora, the examples, the hand-written cases and
generated programs, with tokens and bytes inserted, deleted or replaced),
each with a random choice of options (--listing, --symbols, --depfile,
--checksum, --include-dir). It runs each through A and B, each in a fresh
temporary directory of its own, and compares exit status, stdout, stderr
and every file left behind. The workers together stop when they have used S
CPU seconds (their own and their children's), or at the first difference,
which is saved under DIR (inputs, arguments and both results) and printed.
The last line is a summary with the number of programs tried.
Exit status: 0 no difference, 1 a difference, 2 bad use.
"""

import argparse
import multiprocessing
import os
import random
import re
import resource
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runs  # noqa: E402
import sources  # noqa: E402

RUN_TIMEOUT = 30
FILE_LIMIT = 32 << 20


def dictionary_words():
    """The keywords and pieces of the language listed for the fuzz targets."""
    words = []
    with open(os.path.join(sources.ROOT, "fuzz", "quillon.dict"), "rb") as f:
        for line in f:
            m = re.match(rb'^\w*="(.*)"\s*$', line)
            if m:
                words.append(m.group(1).decode("unicode_escape").encode("latin-1"))
    return words


def seed_cases():
    """The inputs that mutants start from."""
    cases = []
    for group in ("list", "assemble", "scanner", "expression", "operand", "symbols", "examples"):
        cases += sources.GROUPS[group]()
    return [c for c in cases if c.args and any(n.endswith((".asm", ".inc", ".tmp", ".v64"))
                                               for n in c.files)]


TOKEN = re.compile(rb"[A-Za-z0-9_$%.~]+|\"[^\"\n]*\"|[^\sA-Za-z0-9_$%.~]|\s+")
FRAGMENTS = [b"\n", b" ", b",", b"\t", b"\r\n", b"\0", b"(", b")", b"-", b"\"", b";", b":",
             b"$", b"%", b"\xff", b"0", b"1", b"31", b"32", b"65535", b"65536", b"$7FFFFFFF",
             b"$80000000", b"r0", b"r31", b"$FFFFFFFF", b"4294967296", b"1/0", b"x" * 300]


def mutate_bytes(rng, data, words):
    """data with a few tokens or bytes inserted, deleted or replaced."""
    for _ in range(rng.randint(1, 6)):
        tokens = TOKEN.findall(data) or [b""]
        choice = rng.random()
        if choice < 0.6:
            i = rng.randrange(len(tokens))
            piece = rng.choice(words + FRAGMENTS + tokens)
            what = rng.random()
            if what < 0.33:
                tokens.insert(i, piece)
            elif what < 0.66:
                del tokens[i]
            else:
                tokens[i] = piece
            data = b"".join(tokens)
        else:
            i = rng.randrange(len(data) + 1)
            what = rng.random()
            if what < 0.33:
                data = data[:i] + bytes([rng.randrange(256)]) + data[i:]
            elif what < 0.66:
                data = data[:i] + data[i + 1:]
            else:
                data = data[:i] + bytes([rng.randrange(256)]) + data[i + 1:]
    return data


def with_options(rng, case):
    """case with a random choice of further options (output files never over an input)."""
    args = list(case.args)
    files = dict(case.files)
    extra = []
    if rng.random() < 0.3:
        extra += ["--listing", "out.lst"]
    if rng.random() < 0.3:
        extra += ["--symbols", "out.sym"]
    if rng.random() < 0.3:
        extra += ["--depfile", "out.d"]
    if rng.random() < 0.1:
        extra += ["--checksum"]
    if rng.random() < 0.1:
        # Move the include files into a folder the run must search.
        for name in list(files):
            if name.endswith((".inc", ".bin")) and "/" not in name and name not in args:
                files["lib/" + name] = files.pop(name)
        extra += ["--include-dir", "lib"]
    # Options may stand anywhere: now and then they go after the arguments.
    if rng.random() < 0.2:
        return runs.Case(case.name, args + extra, files)
    return runs.Case(case.name, extra + args, files)


def generated_case(rng):
    """A program of the differential generator, random seed and length."""
    seed = rng.randrange(1 << 31)
    count = rng.randint(1, 400)
    text = sources.generated_program(seed, count)
    return runs.Case("gen.py seed %d count %d" % (seed, count), ["quillon.asm", "quillon.bin"],
                     {"quillon.asm": text})


def mutated_case(rng, seeds, words):
    """A mutant of one gathered input: one of its source files changed."""
    if rng.random() < 0.2:
        base = generated_case(rng)
    else:
        base = rng.choice(seeds)
    files = dict(base.files)
    names = sorted(n for n in files if not n.endswith("/"))
    texts = [n for n in names if n.endswith((".asm", ".inc", ".tmp"))] or names
    target = rng.choice(texts)
    files[target] = mutate_bytes(rng, files[target], words)
    return runs.Case("mutant of %s (%s)" % (base.name, target), base.args, files)


def cpu_seconds():
    """CPU time of this process and of its finished children."""
    me = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return me.ru_utime + me.ru_stime + children.ru_utime + children.ru_stime


def save_difference(directory, case, old, new, found):
    """Writes a differing case under directory: inputs, arguments, both results, the lines."""
    runs.save_case(directory, case)
    runs.save_result(os.path.join(directory, "old"), runs.Case("result", case.args, {}), old)
    runs.save_result(os.path.join(directory, "new"), runs.Case("result", case.args, {}), new)
    with open(os.path.join(directory, "differences.txt"), "w") as f:
        f.write(case.name + "\n" + "\n".join(found) + "\n")


def worker(index, options, stop, tried, succeeded, found_at):
    """Tries programs until the worker's share of CPU time is used or a difference is found."""
    rng = random.Random("%d/%d" % (options["seed"], index))
    seeds = seed_cases()
    words = dictionary_words()
    budget = options["cpu_seconds"] / options["jobs"]
    scratch = options["scratch"]
    count = 0
    while not stop.is_set() and cpu_seconds() < budget:
        if options["max_programs"] and tried.value >= options["max_programs"]:
            break
        case = generated_case(rng) if rng.random() < 0.4 else mutated_case(rng, seeds, words)
        case = with_options(rng, case)
        if any(word in case.args for word in options["skip_args"]):
            continue
        old = runs.run_case(options["old"], case, RUN_TIMEOUT, FILE_LIMIT, scratch)
        new = runs.run_case(options["new"], case, RUN_TIMEOUT, FILE_LIMIT, scratch)
        count += 1
        with tried.get_lock():
            tried.value += 1
        if old["status"] == 0:
            with succeeded.get_lock():
                succeeded.value += 1
        found = runs.differences(old, new)
        if found:
            with found_at.get_lock():
                if found_at.value:
                    return
                found_at.value = index + 1
            where = os.path.join(options["save"], "difference")
            save_difference(where, case, old, new, found)
            print("difference in %s\n  arguments: %s\n  %s\n  saved in %s"
                  % (case.name, " ".join(case.args), "\n  ".join(found[:20]), where), flush=True)
            stop.set()
            return


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--cpu-seconds", type=float, default=60)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--save", default="/tmp/quillon-differential")
    ap.add_argument("--scratch", default=None, help="where the run directories are made")
    ap.add_argument("--max-programs", type=int, default=0, help="stop after this many (0: no cap)")
    ap.add_argument("--skip-args", action="append", default=[], metavar="WORD",
                    help="leave out programs run with this argument (such as --help, whose "
                         "text a new option changes); may be given more than once")
    args = ap.parse_args()
    binaries = [os.path.abspath(b) for b in (args.old, args.new)]
    for b in binaries:
        if not os.access(b, os.X_OK):
            print("differential.py: no executable at %s" % b, file=sys.stderr)
            return 2
    os.makedirs(args.save, exist_ok=True)
    options = {"old": binaries[0], "new": binaries[1], "cpu_seconds": args.cpu_seconds,
               "jobs": args.jobs, "seed": args.seed, "save": os.path.abspath(args.save),
               "scratch": args.scratch, "max_programs": args.max_programs,
               "skip_args": args.skip_args}
    stop = multiprocessing.Event()
    tried = multiprocessing.Value("q", 0)
    succeeded = multiprocessing.Value("q", 0)
    found_at = multiprocessing.Value("i", 0)
    started = time.time()
    workers = [multiprocessing.Process(target=worker, args=(i, options, stop, tried, succeeded, found_at))
               for i in range(args.jobs)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = used.ru_utime + used.ru_stime
    verdict = "a difference, saved in %s" % os.path.join(options["save"], "difference") \
        if found_at.value else "no difference"
    print("seed %d: %d programs tried (%d assembled without error) on %d workers in %.0f CPU "
          "seconds (%.0f s wall): %s" % (args.seed, tried.value, succeeded.value, args.jobs, cpu,
                                         time.time() - started, verdict))
    crashed = [w for w in workers if w.exitcode != 0]
    if crashed:
        print("differential.py: %d workers failed" % len(crashed), file=sys.stderr)
        return 2
    return 1 if found_at.value else 0


if __name__ == "__main__":
    sys.exit(main())
