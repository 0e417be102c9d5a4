#!/usr/bin/env bash
# quillon --syntax gnu on the GNU version of the workload, against GNU as + ld
# + objcopy and against quillon on the quillon version.
#
#   bench/gnu_syntax.sh [--quick] [--runs N] [--seed S] [--sizes 1000000] [--keep]
#
# Builds quillon in Release (build-release/, unless QUILLON names a binary),
# generates the workloads into a temporary directory, proves the three images
# identical, and times the three (bench/gnu_syntax.py). --quick: 10k lines and
# one timing run. --keep leaves the workloads on disk.
exec env QUILLON_BENCH_DRIVER=gnu_syntax.py bash "$(dirname "$0")/run.sh" "$@"
