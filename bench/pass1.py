#!/usr/bin/env python3
"""Times pass 1 (include expansion) on a large generated program.

Generates a main source and 56 include files (8 included by the main source,
each including 6 more) that expand into one text of at least --megabytes MB,
runs pass 1 alone through the bench driver, and sets its time against the
time to read and write the same number of bytes once (a cp of the expanded
text). Prints the best of --repeats runs of each, at the full size and at a
quarter of it, and the ratio of the two pass-1 times (about 4 when the cost
is linear in the text, far more if it were quadratic).

    python3 bench/pass1.py                      # builds the driver in build-bench-pass1
    python3 bench/pass1.py --driver build/quillon_bench_pass1 --megabytes 40
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

sys.path.insert(0, os.path.join(ROOT, "tools"))

from programs.bulk import pass1_program as generate  # noqa: E402

def build_driver():
    build = os.path.join(ROOT, "build-bench-pass1")
    subprocess.run(["cmake", "-S", os.path.join(ROOT, "bench"), "-B", build,
                    "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2)], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "quillon_bench_pass1")


def run_pass1(driver, directory):
    shutil.copyfile(os.path.join(directory, "main.asm"), os.path.join(directory, "~0.tmp"))
    done = subprocess.run([driver], cwd=directory, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"pass 1 failed: {done.stdout}{done.stderr}")
    seconds, size = done.stdout.split()
    return float(seconds), int(size)


def time_copy(directory):
    start = time.perf_counter()
    subprocess.run(["cp", os.path.join(directory, "~0.tmp"), os.path.join(directory, "copy.tmp")],
                   check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", help="path of quillon_bench_pass1 (default: build it)")
    parser.add_argument("--megabytes", type=int, default=20, help="size of the expanded text")
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    driver = os.path.abspath(args.driver) if args.driver else build_driver()
    # Linear cost shows as a time that grows with the text: the full size
    # against a quarter of it should take about four times as long.
    results = {}
    for megabytes in (max(1, args.megabytes // 4), args.megabytes):
        results[megabytes] = measure(driver, megabytes, args.repeats)
    small, large = results[min(results)], results[max(results)]
    print(f"pass 1 time ratio for {large[0] / small[0]:.1f}x the text: {large[1] / small[1]:.1f}x "
          "(linear: the same figure)")


def measure(driver, megabytes, repeats):
    """Times pass 1 and a plain copy on a text of megabytes MB; returns (size, best pass 1)."""
    with tempfile.TemporaryDirectory(prefix="quillon-bench-") as directory:
        generate(directory, megabytes)
        pass1 = []
        size = 0
        for _ in range(repeats):
            seconds, size = run_pass1(driver, directory)
            pass1.append(seconds)
        copies = [time_copy(directory) for _ in range(repeats)]
        if size < megabytes * 1024 * 1024:
            sys.exit(f"expanded text is only {size} bytes")
        best, base = min(pass1), min(copies)
        mb = size / (1024 * 1024)
        print(f"expanded text:       {size} bytes ({mb:.1f} MB) from 56 include files")
        print(f"pass 1:              {best:.3f} s  ({mb / best:.0f} MB/s)")
        print(f"read + write (cp):   {base:.3f} s  ({mb / base:.0f} MB/s)")
        print(f"pass 1 / copy:       {best / base:.1f}x")
        return size, best

if __name__ == "__main__":
    main()
