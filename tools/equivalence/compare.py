#!/usr/bin/env python3
"""Compares two records written by record.py and reports every difference.

    compare.py OLD NEW

Prints one line per difference (a case present in one record only, an exit
status, stdout or stderr bytes, a file left by one run only, a file's mode
or bytes, with the offset of the first differing byte), then a summary.
Exit status: 0 when the records are identical, 1 when they differ, 2 when
a record cannot be read.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runs  # noqa: E402


def case_names(record):
    """The case names of a record, in its order."""
    with open(os.path.join(record, "index.json")) as f:
        return json.load(f)["cases"]


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    old, new = argv[1], argv[2]
    try:
        old_names, new_names = case_names(old), case_names(new)
    except (OSError, ValueError) as e:
        sys.stderr.write("compare.py: %s\n" % e)
        return 2
    new_set = set(new_names)
    old_set = set(old_names)
    differing = 0
    lines = 0
    for name in old_names:
        if name not in new_set:
            print("%s: in the old record only" % name)
            differing += 1
    for name in new_names:
        if name not in old_set:
            print("%s: in the new record only" % name)
            differing += 1
    for name in old_names:
        if name not in new_set:
            continue
        _, a = runs.load_result(os.path.join(old, runs.safe_name(name)))
        _, b = runs.load_result(os.path.join(new, runs.safe_name(name)))
        found = runs.differences(a, b)
        if found:
            differing += 1
        for line in found:
            print("%s: %s" % (name, line))
            lines += 1
    common = len(old_set & new_set)
    print("%d cases compared, %d differ (%d differences)" % (common, differing, lines))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
