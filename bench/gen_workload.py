#!/usr/bin/env python3
"""Seeded generator of benchmark workloads for quillon.

Writes one program in quillon's source language and, unless --no-gnu is
given, the same program in GNU as syntax; tools/programs/workload.py makes
them and says what they hold.

Usage:
  gen_workload.py [--seed S] [--lines N] [--no-gnu] OUTDIR
Without --lines the three default sizes 10k, 100k and 1M are written into
OUTDIR/10k, OUTDIR/100k and OUTDIR/1m.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from programs.workload import (  # noqa: E402,F401
    CONSTANT_COUNT, INSNS, LABEL_COUNT, ORIGIN, Workload, generate, size_name)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lines", type=int, action="append",
                    help="size in lines (may be repeated); default 10k, 100k, 1M")
    ap.add_argument("--no-gnu", action="store_true",
                    help="write quillon's sources only")
    args = ap.parse_args()
    if args.lines:
        if len(args.lines) == 1:
            generate(args.outdir, args.lines[0], args.seed, not args.no_gnu)
            return
        sizes = args.lines
    else:
        sizes = [10000, 100000, 1000000]
    for n in sizes:
        generate(os.path.join(args.outdir, size_name(n)), n, args.seed,
                 not args.no_gnu)


if __name__ == "__main__":
    sys.exit(main())
