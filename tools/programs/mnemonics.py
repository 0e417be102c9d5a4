"""The rows of mnemonics.tsv, the one table of mnemonic spellings."""

import collections
import os

TABLE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mnemonics.tsv")

Row = collections.namedtuple("Row", "quillon gnu language operands extended template weight")


def _field(text):
    return "" if text == "-" else text


def read_rows(path=TABLE_PATH):
    """Every row of the table, in its order."""
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = [_field(x) for x in line.split("\t")]
            if len(fields) != len(Row._fields) or fields[2] not in ("default", "extended"):
                raise ValueError("%s:%d: a row has the seven fields of the header" % (path, number))
            fields[6] = int(fields[6]) if fields[6] else 0
            rows.append(Row(*fields))
    return rows


ROWS = read_rows()
DEFAULT = [row for row in ROWS if row.language == "default"]
EXTENDED = [row for row in ROWS if row.language == "extended"]

# The two-register divides, which GNU writes with $0 as an extra first
# operand (its own two-operand form is a macro).
DIVIDES = {"div", "divu", "ddiv", "ddivu"}
# The linking branches, whose tested register GNU refuses to be r31.
LINKING = {"bgezal", "bgezall", "bltzal", "bltzall"}
