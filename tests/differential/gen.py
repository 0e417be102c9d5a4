#!/usr/bin/env python3
"""Random programs for comparing quillon with GNU as for MIPS.

    gen.py gen SEED COUNT DIR [--extended]
    gen.py batch FIRST_SEED SEEDS COUNT DIR [--extended]
    gen.py compare DIR QUILLON_IMAGE GNU_BINARY SEED

The generator is tools/programs/differential.py, which says what each
command writes and which programs it makes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from programs import differential  # noqa: E402
from programs.differential import compare  # noqa: E402

Gen = differential.GENERATORS["quillon"]


def main(argv):
    extended = "--extended" in argv
    argv = [a for a in argv if a != "--extended"]
    if len(argv) == 5 and argv[1] == "gen":
        g = Gen(int(argv[2]), int(argv[3]), extended)
        g.run()
        g.write(argv[4])
        return 0
    if len(argv) == 6 and argv[1] == "batch":
        first, seeds, count = int(argv[2]), int(argv[3]), int(argv[4])
        for seed in range(first, first + seeds):
            directory = "%s/%d" % (argv[5], seed)
            os.makedirs(directory, exist_ok=True)
            g = Gen(seed, count, extended)
            g.run()
            g.write(directory)
        return 0
    if len(argv) == 6 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4], argv[5])
    sys.stderr.write(differential.__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
