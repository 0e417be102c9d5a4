"""python3 -m programs memory PATH MEGABYTES   (with tools/ on PYTHONPATH)

Writes the source of the peak-memory benchmark (bench/memory.sh)."""

import sys

from programs import bulk

if len(sys.argv) == 4 and sys.argv[1] == "memory":
    bulk.memory_program(sys.argv[2], int(sys.argv[3]))
else:
    sys.exit(__doc__)
