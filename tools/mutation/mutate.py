#!/usr/bin/env python3
"""A seeded mutation run over quillon's src/.

    mutate.py [--seed S] [--count N] [--jobs J] [--build-jobs B]
              [--timeout T] [--tree DIR] [--scratch DIR] [--report DIR]
              [--only KEYS_FILE] [--list] [--sanitize]

Finds every one-line mutant of the files under src/ (a comparison flipped,
an integer constant moved by one, && and || exchanged, an early return
deleted, an if's condition negated, true and false exchanged), picks N of
them with the seed (at least one in every file that has one), and for each:
writes it into a scratch copy of the tree of its own (one per job, under
--scratch; the tree itself is only read), builds incrementally (Release),
runs ctest with a time bound, and restores the file. A mutant is killed
when a test fails or the tests exceed the bound, survives when all pass,
and does not compile when the build fails. The report (report.txt and
report.json under --report) lists every mutant and the survivors' diffs.
--sanitize builds the copies in Debug with the sanitizers instead, for
mutants that only read or shift past a bound.
"""

import argparse
import concurrent.futures
import difflib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_TREE = os.path.abspath(os.path.join(HERE, "..", ".."))

FLIPPED_COMPARISON = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
COMPARISON = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f]+|\d+)(?=[uUlL]*(?![\w.']))")
LOGICAL = re.compile(r"(?<=\s)(&&|\|\|)(?=\s)")
BOOLEAN = re.compile(r"\b(true|false)\b")
EARLY_RETURN = re.compile(r"^\s*(if \(.*\) )?return [A-Za-z_][\w:]*(\(.*\))?;\s*(//.*)?$")
IF_CONDITION = re.compile(r"\bif \(")


class Mutant:
    """One line of one file, changed one way."""

    def __init__(self, path, line, operator, original, mutated):
        self.path = path          # relative to the tree
        self.line = line          # 1-based
        self.operator = operator
        self.original = original
        self.mutated = mutated

    def key(self):
        return "%s:%d:%s:%s" % (self.path, self.line, self.operator, self.mutated.strip())

    def diff(self):
        return "".join(difflib.unified_diff(
            [self.original + "\n"], [self.mutated + "\n"],
            "a/%s:%d" % (self.path, self.line), "b/%s:%d" % (self.path, self.line)))


def code_mask(line, in_block_comment):
    """Which characters of line are code (not a comment, string or character
    literal); returns the mask and whether a block comment runs on."""
    mask = [False] * len(line)
    i = 0
    while i < len(line):
        if in_block_comment:
            end = line.find("*/", i)
            if end < 0:
                return mask, True
            i = end + 2
            in_block_comment = False
            continue
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            in_block_comment = True
            i += 2
            continue
        c = line[i]
        if c in "\"'":
            j = i + 1
            while j < len(line) and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            i = j + 1
            continue
        mask[i] = True
        i += 1
    return mask, in_block_comment


def in_code(mask, start, end):
    return all(mask[start:end])


def matching_paren(line, open_at):
    """The index of the parenthesis that closes the one at open_at, or -1."""
    depth = 0
    for i in range(open_at, len(line)):
        if line[i] == "(":
            depth += 1
        elif line[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def line_mutants(path, number, line, mask):
    """Every mutant of one source line."""
    found = []

    def replace(start, end, text, operator):
        found.append(Mutant(path, number, operator, line, line[:start] + text + line[end:]))

    for m in COMPARISON.finditer(line):
        if in_code(mask, m.start(), m.end()):
            replace(m.start(), m.end(), FLIPPED_COMPARISON[m.group(1)], "comparison")
    for m in INTEGER.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        text = m.group(1)
        value = int(text, 0) if not (len(text) > 1 and text[0] == "0" and text[1].isdigit()) \
            else int(text, 8)
        for moved in (value + 1, value - 1):
            if moved < 0:
                continue
            spelled = ("0x%X" % moved) if text.lower().startswith("0x") else str(moved)
            replace(m.start(), m.end(), spelled, "constant%+d" % (moved - value))
    for m in LOGICAL.finditer(line):
        if in_code(mask, m.start(), m.end()):
            replace(m.start(), m.end(), "||" if m.group(1) == "&&" else "&&", "logical")
    for m in BOOLEAN.finditer(line):
        if in_code(mask, m.start(), m.end()):
            replace(m.start(), m.end(), "false" if m.group(1) == "true" else "true", "boolean")
    if EARLY_RETURN.match(line) and mask and any(mask):
        found.append(Mutant(path, number, "delete-return", line, ""))
    for m in IF_CONDITION.finditer(line):
        open_at = m.end() - 1
        close_at = matching_paren(line, open_at)
        if close_at > 0 and in_code(mask, m.start(), m.end()):
            condition = line[open_at + 1:close_at]
            replace(open_at + 1, close_at, "!(" + condition + ")", "negate-if")
    return found


def file_mutants(tree, path):
    """Every mutant of one file, skipping preprocessor lines and static_assert."""
    with open(os.path.join(tree, path)) as f:
        lines = f.read().split("\n")
    found = []
    in_block = False
    for number, line in enumerate(lines, 1):
        mask, in_block_after = code_mask(line, in_block)
        skip = line.lstrip().startswith("#") or "static_assert" in line
        if not skip:
            found += line_mutants(path, number, line, mask)
        in_block = in_block_after
    return found


def source_files(tree):
    """The files under src/, sorted."""
    found = []
    for root, _, names in os.walk(os.path.join(tree, "src")):
        for n in names:
            if n.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(root, n), tree))
    return sorted(found)


def pick(tree, count, seed):
    """count mutants chosen by seed: one in every file that has any, then at random."""
    rng = random.Random(seed)
    by_file = {p: file_mutants(tree, p) for p in source_files(tree)}
    chosen = []
    for path, mutants in by_file.items():
        if mutants:
            chosen.append(rng.choice(mutants))
    rest = [m for ms in by_file.values() for m in ms if m not in chosen]
    rng.shuffle(rest)
    chosen += rest[:max(0, count - len(chosen))]
    return chosen, by_file


def tracked_files(tree):
    """The files of the tree that git knows or would add (not the ignored ones)."""
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=tree,
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return [n for n in out.split("\n") if n]


def make_scratch(tree, where, build_jobs, build_options):
    """A copy of the tree at where, configured and built in Release. A copy
    left by an earlier run is brought up to date file by file (only files
    whose bytes differ are written), so its build stays incremental."""
    for name in tracked_files(tree):
        src = os.path.join(tree, name)
        if not os.path.isfile(src):
            continue
        dst = os.path.join(where, name)
        if name == "cmake/optimize.cmake" or (os.path.exists(dst) and same_bytes(src, dst)):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)
    without_link_time_optimization(where)
    if not os.path.exists(os.path.join(where, "build", "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", where, "-B", os.path.join(where, "build")] + build_options,
                       check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    build(where, build_jobs, 3600, check=True)


def same_bytes(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def without_link_time_optimization(where):
    """Makes the scratch copy's Release build skip link-time optimization, whose
    link step would run as many jobs as the machine has cores and make every
    relink of the test programs slow; the code is compiled at -O3 as before."""
    path = os.path.join(where, "cmake", "optimize.cmake")
    text = "macro(quillon_optimize_across_files skip)\nendmacro()\n"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)


def build(where, jobs, timeout, check=False):
    """Builds the scratch copy; True when the build succeeds."""
    status, _ = run_bounded(["cmake", "--build", os.path.join(where, "build"), "-j", str(jobs)],
                            timeout, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if check and status != 0:
        raise RuntimeError("the unchanged tree does not build in %s" % where)
    return status == 0


def run_bounded(command, timeout, **kwargs):
    """Runs command in a process group of its own; on timeout the whole group
    is killed, so that no test program or quillon run outlives its mutant.
    Returns (exit status or None on timeout, output)."""
    p = subprocess.Popen(command, start_new_session=True, **kwargs)
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return None, ""
    finally:
        # Anything the group left running (a test program killed by ctest's
        # own bound leaves its children).
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def run_tests(where, jobs, timeout):
    """Runs ctest in the scratch copy, stopping at the first failure: (passed,
    names of the failed tests)."""
    status, out = run_bounded(["ctest", "--test-dir", os.path.join(where, "build"), "-j", str(jobs),
                               "--timeout", str(timeout), "--stop-on-failure"],
                              timeout * 4, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
    if status is None:
        return False, ["(the tests exceeded their time bound)"]
    failed = re.findall(r"^\s*\d+ - (\S+) \(", out.split("The following tests FAILED:")[-1],
                        re.M) if status != 0 else []
    return status == 0, failed


def try_mutant(where, mutant, build_jobs, timeout):
    """Applies one mutant in a scratch copy, builds, tests and restores; returns its outcome."""
    path = os.path.join(where, mutant.path)
    with open(path) as f:
        original = f.read()
    lines = original.split("\n")
    if lines[mutant.line - 1] != mutant.original:
        raise RuntimeError("%s changed under the run" % mutant.key())
    lines[mutant.line - 1] = mutant.mutated
    started = time.time()
    try:
        with open(path, "w") as f:
            f.write("\n".join(lines))
        if not build(where, build_jobs, timeout * 10):
            return {"outcome": "not-compiling", "failed": [], "seconds": time.time() - started}
        passed, failed = run_tests(where, build_jobs, timeout)
        return {"outcome": "survived" if passed else "killed", "failed": failed[:10],
                "seconds": time.time() - started}
    finally:
        with open(path, "w") as f:
            f.write(original)


def write_report(report_dir, args, results, by_file):
    """Writes report.json and report.txt: the counts, every mutant, the survivors' diffs."""
    os.makedirs(report_dir, exist_ok=True)
    counts = {}
    for _, r in results:
        counts[r["outcome"]] = counts.get(r["outcome"], 0) + 1
    rows = [dict(key=m.key(), path=m.path, line=m.line, operator=m.operator,
                 original=m.original, mutated=m.mutated, **r) for m, r in results]
    with open(os.path.join(report_dir, "report.json"), "w") as f:
        json.dump({"seed": args.seed, "count": len(results), "counts": counts,
                   "candidates": sum(len(v) for v in by_file.values()), "mutants": rows},
                  f, indent=1)
    with open(os.path.join(report_dir, "report.txt"), "w") as f:
        f.write(summary(args.seed, results, counts) + "\n\n")
        for m, r in results:
            f.write("%-13s %s:%d %s\n" % (r["outcome"], m.path, m.line, m.operator))
        f.write("\nSurvivors:\n")
        for m, r in results:
            if r["outcome"] == "survived":
                f.write("\n" + m.diff())


def summary(seed, results, counts):
    files = len(set(m.path for m, _ in results))
    return ("seed %d: %d mutants over %d files: %d killed, %d survived, %d not compiling"
            % (seed, len(results), files, counts.get("killed", 0), counts.get("survived", 0),
               counts.get("not-compiling", 0)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("--seed", type=int, default=13)
    ap.add_argument("--count", type=int, default=150)
    ap.add_argument("--jobs", type=int, default=4, help="scratch copies building at once")
    ap.add_argument("--build-jobs", type=int, default=2, help="-j of each build and ctest")
    ap.add_argument("--timeout", type=int, default=30,
                    help="seconds for one test (the whole suite takes a few)")
    ap.add_argument("--tree", default=DEFAULT_TREE)
    ap.add_argument("--scratch", default="/tmp/quillon-mutation")
    ap.add_argument("--report", default=None)
    ap.add_argument("--only", default=None,
                    help="a file of mutant keys (PATH:LINE:OPERATOR:MUTATED LINE), one a line, "
                         "to run instead of the chosen ones; report.json's survivors give them")
    ap.add_argument("--list", action="store_true", help="print the chosen mutants and stop")
    ap.add_argument("--sanitize", action="store_true",
                    help="build the scratch copies with the sanitizers (Debug) instead of Release; "
                         "give them a --scratch of their own")
    args = ap.parse_args()
    tree = os.path.abspath(args.tree)
    report_dir = args.report or os.path.join(args.scratch, "report")
    build_options = (["-DCMAKE_BUILD_TYPE=Debug", "-DQUILLON_SANITIZE=ON"] if args.sanitize
                     else ["-DCMAKE_BUILD_TYPE=Release"])

    chosen, by_file = pick(tree, args.count, args.seed)
    if args.only:
        with open(args.only) as f:
            wanted = set(line.rstrip("\n") for line in f if line.strip())
        everything = [m for ms in by_file.values() for m in ms]
        chosen = [m for m in everything if m.key() in wanted]
    if args.list:
        for m in chosen:
            print(m.key())
        return 0
    print("%d candidates in %d files; running %d mutants on %d scratch copies"
          % (sum(len(v) for v in by_file.values()), len(by_file), len(chosen), args.jobs),
          flush=True)

    # Outcomes already found for this seed and tree are kept in a journal, so
    # that a run stopped half way goes on where it stopped.
    os.makedirs(report_dir, exist_ok=True)
    journal_path = os.path.join(report_dir, "journal.jsonl")
    journal = {}
    if os.path.exists(journal_path):
        with open(journal_path) as f:
            for line in f:
                row = json.loads(line)
                journal[row["key"]] = row["result"]
    results = [(m, journal[m.key()]) for m in chosen if m.key() in journal]
    waiting = [m for m in chosen if m.key() not in journal]
    if results:
        print("%d mutants taken from %s" % (len(results), journal_path), flush=True)
    journal_file = open(journal_path, "a")

    copies = [os.path.join(args.scratch, "tree%d" % i) for i in range(args.jobs)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(lambda w: make_scratch(tree, w, args.build_jobs, build_options), copies))
    free = list(copies)
    lock = threading.Lock()

    def one(mutant):
        with lock:
            where = free.pop()
        try:
            r = try_mutant(where, mutant, args.build_jobs, args.timeout)
        finally:
            with lock:
                free.append(where)
        with lock:
            results.append((mutant, r))
            journal_file.write(json.dumps({"key": mutant.key(), "result": r}) + "\n")
            journal_file.flush()
            print("[%d/%d] %-13s %s" % (len(results), len(chosen), r["outcome"], mutant.key()),
                  flush=True)
        return r

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(one, waiting))
    order = {m.key(): i for i, m in enumerate(chosen)}
    results.sort(key=lambda mr: order[mr[0].key()])
    counts = {}
    for _, r in results:
        counts[r["outcome"]] = counts.get(r["outcome"], 0) + 1
    write_report(report_dir, args, results, by_file)
    print(summary(args.seed, results, counts))
    print("report: %s" % os.path.join(report_dir, "report.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
