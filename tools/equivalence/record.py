#!/usr/bin/env python3
"""Records what a quillon binary prints and writes for every gathered input.

    record.py --binary B --out DIR [--groups G,...] [--seeds N] [--jobs J]

Runs B on every case (the hand-written list in cases.txt, the fuzz
corpora, the examples, the differential generator's programs for seeds
1..N and the benchmark workloads of 10k, 100k and 1M lines), each in a
fresh directory, and writes DIR/<group>/<case>/: meta.json (arguments,
exit status, the mode, size and SHA-256 of every file), stdout, stderr and
files/ (every file the run left in its directory, inputs included). The
path of the run directory is replaced by @RUN_DIR@ in everything kept.
Compare two records with compare.py.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runs  # noqa: E402
import sources  # noqa: E402


def record_one(binary, out, case):
    """Runs one case and saves its result; returns the case name and its status."""
    result = runs.run_case(binary, case)
    runs.save_result(out, case, result)
    return case.name, result["status"]


def gather(groups, seeds):
    """The cases of the named groups, in a fixed order."""
    cases = []
    for group in groups:
        if group == "generated":
            cases += sources.generator_cases(seeds)
        else:
            cases += sources.GROUPS[group]()
    return cases


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("--binary", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--groups", default=",".join(sources.GROUPS),
                    help="comma-separated groups (default: all of %s)" % ",".join(sources.GROUPS))
    ap.add_argument("--seeds", type=int, default=500, help="generator seeds 1..N (default 500)")
    ap.add_argument("--jobs", type=int, default=8)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit("record.py: no executable at %s" % binary)
    groups = args.groups.split(",")
    unknown = [g for g in groups if g not in sources.GROUPS]
    if unknown:
        sys.exit("record.py: unknown group %s" % ",".join(unknown))

    cases = gather(groups, args.seeds)
    names = [c.name for c in cases]
    if len(set(runs.safe_name(n) for n in names)) != len(names):
        sys.exit("record.py: two cases share a name")
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for name, status in pool.map(lambda c: record_one(binary, args.out, c), cases):
            statuses[name] = status
    with open(os.path.join(args.out, "index.json"), "w") as f:
        json.dump({"binary": binary, "cases": names, "statuses": statuses}, f, indent=1)
    failed = sum(1 for s in statuses.values() if s != 0)
    timeouts = sum(1 for s in statuses.values() if s == runs.TIMEOUT_STATUS)
    print("recorded %d cases in %s (%d ended with a nonzero status, %d timed out)"
          % (len(cases), args.out, failed, timeouts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
