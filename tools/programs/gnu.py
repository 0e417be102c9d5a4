"""Random programs in GNU syntax for quillon --syntax gnu, with the layout
that GNU as, ld (tests/differential/gnu-sections.ld) and objcopy -O binary
give them.

    GnuGen(seed, count).run(); .write(DIR)

writes DIR/gnu.s (the program: GNU as reads it, and so does quillon
--syntax gnu; with macros=True it also holds assembler macros, conditionals
and repetition, and with cpp=True it is DIR/gnu.S for the C preprocessor,
with its header in DIR/inc/: see gnu_blocks.py), DIR/map.tsv (one row per
statement that emits bytes: body offset, size, line of gnu.s, the
statement's text, its section) and
DIR/symbols.tsv (each ordinary label and its address, as predicted by the
layout rules of docs/gnu-sections.md; the runner checks them against the
linked file, so a wrong rule there shows up as a wrong address here).

The program uses every instruction row of mnemonics.tsv that GNU takes for
-march=vr4300 (the default rows and the FPU rows, with GNU's operand forms),
GNU's macros (li, la, move, b, bal, beqz, bnez, blt/ble/bgt/bge and their u
forms, neg, negu, not, abs, mul, two-operand arithmetic, loads and stores of
a symbol or an absolute address), registers by number and by every o64 name,
expressions with every operator and precedence level, numbers in each base
and character literals, %hi/%lo, `.`, label differences, named, .L and
numeric labels, the four ways to define a symbol, the data directives and
the sections .text, .data, .bss, .rdata, .rodata and named ones.

It keeps to what GNU assembles without a warning:
  - `.set noreorder` from the first line; the statement after a branch or
    jump (its delay slot) is one plain instruction, never a macro of more
    than one word;
  - `.set at` is in force where a macro needs $at as its temporary (the
    two-word compare-and-branch macros, stores to a symbol or a wide
    address); `.set noat` where a statement names $at ($1) itself; the
    program switches between the two as it goes;
  - li and la take only values known where they stand: GNU loads only the
    low 16 bits (one addiu from $0) for li of a symbol defined further down;
  - a value needing more than 32 bits never reaches li; shift counts stay
    below 64; nothing is divided by zero;
  - branches and jumps stay in .text, within reach; a named code section
    holds no control transfer (GNU does not align such a section to four).
"""

import os
import sys
import random
import re

from programs import mnemonics
from programs.gnu_blocks import CPP_HEADER, CPP_INCLUDE_DIR, MacroBlocks

ORIGIN = 0x80000400
ABI_NAMES = (["zero", "at", "v0", "v1", "a0", "a1", "a2", "a3"] +
             ["t%d" % i for i in range(8)] + ["s%d" % i for i in range(8)] +
             ["t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"])
ABI = {name: n for n, name in enumerate(ABI_NAMES)}
ABI["s8"] = 30

RANGES = {
    "i": (-32768, 65535), "u": (0, 65535), "s": (0, 31), "c10": (0, 1023),
    "c20": (0, 1048575), "c25": (0, 33554431), "op": (0, 31),
}

# The instruction rows GNU takes with their own operands: the default rows
# and the FPU and short-form rows of the extended language (its
# pseudo-instructions are written below as GNU's macros).
ROWS = mnemonics.DEFAULT + [r for r in mnemonics.EXTENDED if not r.template]
CONTROL = {"jr", "jalr", "jalr31", "j", "jal"}


def has_delay_slot(row):
    ops = row.operands.split()
    return "b" in ops or "t" in ops or row.quillon in CONTROL


PLAIN = [r for r in ROWS if not has_delay_slot(r) and r.quillon != "eret"]

# Sections: (directive text, name, ld group). Named sections carry flags.
SECTIONS = [
    ("\t.data", ".data"), ("\t.bss", ".bss"), ("\t.rdata", ".rodata"),
    ("\t.section .rodata", ".rodata"), ('\t.section .rodata.tab,"a"', ".rodata.tab"),
    ('\t.section .data.more,"aw"', ".data.more"), ('\t.section .tables,"a"', ".tables"),
    ('\t.section .mydata,"aw"', ".mydata"), ('\t.section .text.aux,"ax"', ".text.aux"),
    ('\t.section .bss.big,"aw",@nobits', ".bss.big"), ('\t.section .zz_last,"a"', ".zz_last"),
]
BSS = {".bss", ".bss.big"}

# Auto-aligned data directives: name -> (size, log2 alignment).
CONS = {".half": (2, 1), ".hword": (2, 1), ".short": (2, 1), ".word": (4, 2),
        ".int": (4, 2), ".long": (4, 2), ".dword": (8, 3), ".quad": (8, 3)}
FLOATS = ["1.5", "-0.25", "0.1", "3.14159", "1e10", "-2.5e-3", "0", "65504", "1.0",
          "123456.75", "-7"]
CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
STRING_CHARS = [chr(c) for c in range(32, 127) if chr(c) not in '"\\']
ESCAPES = [("\\n", 1), ("\\t", 1), ("\\\\", 1), ('\\"', 1), ("\\101", 1), ("\\000", 1),
           ("\\b", 1), ("\\r", 1), ("\\f", 1), ("\\x4a ", 2)]

# Operators by precedence level, loosest first, as GNU as ranks them (its
# manual puts || with && and + - with the comparisons; the assembler does
# not), each level grouping to the left.
LEVELS = [["||"], ["&&"], ["==", "!=", "<>", "<", ">", "<=", ">="], ["+", "-"],
          ["|", "&", "^", "!"], ["*", "/", "%", "<<", ">>"]]
LEVEL = {op: n for n, ops in enumerate(LEVELS) for op in ops}
AT_NAME = re.compile(r"\$(at|1)(?![0-9])")
MASK64 = (1 << 64) - 1
LIMIT = 1 << 31


def s64(v):
    v &= MASK64
    return v - (1 << 64) if v >> 63 else v


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >> 31 else v


def apply(op, a, b):
    """GNU's arithmetic on 64-bit values; None where the program avoids it."""
    if op == "+":
        return s64(a + b)
    if op == "-":
        return s64(a - b)
    if op == "*":
        return s64(a * b)
    if op in ("/", "%"):
        if b == 0:
            return None
        q = abs(a) // abs(b)
        q = q if (a < 0) == (b < 0) else -q
        return q if op == "/" else a - q * b
    if op == "<<":
        return s64(a << b) if 0 <= b < 32 else None
    if op == ">>":
        return s64((a & MASK64) >> b) if 0 <= b < 64 else None   # a logical shift
    if op == "|":
        return a | b
    if op == "&":
        return a & b
    if op == "^":
        return a ^ b
    if op == "!":
        return s64(a | ~b)                                      # or-not
    if op == "==":
        return -1 if a == b else 0
    if op in ("!=", "<>"):
        return -1 if a != b else 0
    if op == "<":
        return -1 if a < b else 0
    if op == ">":
        return -1 if a > b else 0
    if op == "<=":
        return -1 if a <= b else 0
    if op == ">=":
        return -1 if a >= b else 0
    if op == "&&":
        return 1 if a and b else 0
    if op == "||":
        return 1 if a or b else 0
    raise ValueError(op)


def li_size(v):
    """Words of li (and of la of a constant) for a value known in place."""
    s = s32(v)
    if -32768 <= s <= 65535 or s & 0xFFFF == 0:
        return 1
    return 2


def align_up(x, log2):
    n = 1 << log2
    return (x + n - 1) // n * n


class Section:
    def __init__(self, name, align):
        self.name = name
        self.align = align     # log2 of the alignment GNU records
        self.size = 0
        self.base = None       # address, once laid out
        self.dropped = False   # in a group ld leaves out, having no bytes


class GnuGen(MacroBlocks):
    def __init__(self, seed, count, extended=False, origin=ORIGIN, macros=False, cpp=False):
        self.r = random.Random(seed)
        self.count = count
        self.origin = origin
        self.lines = []        # (text, statement or None)
        self.stmts = []        # emitting statements: dicts
        self.sections = {}
        self.cur = None
        self.at_mode = True    # .set at in force
        self.pending = []      # labels waiting for the next statement
        self.labels = []       # (name, section, offset, line index) ordinary labels
        self.text_targets = []  # statements in .text that start an instruction
        self.constants = []    # (name, value) defined above, absolute
        self.late = []         # symbols whose value GNU knows only at the end
        self.label_count = 0
        self.numeric = []      # (digit, stmt index) numeric labels in .text
        self.refs = []         # statements with operands filled in at the end
        self.sym_count = 0
        self.init_blocks(macros, cpp)
        # GNU makes .text, .data and .bss, aligned to 16, used or not.
        for name in (".data", ".bss"):
            self.sections[name] = Section(name, 4)
        self.switch(".text", "\t.text")

    # ---- output lines ----------------------------------------------------

    def line(self, text):
        self.lines.append([text, None])

    def switch(self, name, directive):
        if name not in self.sections:
            initial = 4 if name in (".text", ".data", ".bss") else 0
            self.sections[name] = Section(name, initial)
        if directive == "\t.rdata":
            self.sections[name].align = max(self.sections[name].align, 4)
        self.flush_labels()
        self.cur = self.sections[name]
        self.line(directive)

    def flush_labels(self):
        """Labels left before a section switch stay where they were."""
        self.pending = []

    def new_label(self, kind=None):
        """A label at the current position of the current section."""
        kind = kind or self.r.choice(["name", "name", "local"])
        name = ("L%d" if kind == "name" else ".LL%d") % self.label_count
        self.label_count += 1
        entry = [name, self.cur.name, self.cur.size, len(self.lines)]
        self.line(name + ":")
        self.pending.append(entry)
        if kind == "name":
            self.labels.append(entry)
        return entry

    def emit(self, text, size, align=0, move_labels=True, **extra):
        """A statement of size bytes, first padded to 1 << align within its
        section; labels just above move with the padding when move_labels
        (MIPS auto-alignment, .align), else they keep their place."""
        sec = self.cur
        start = align_up(sec.size, align)
        sec.align = max(sec.align, align)     # GNU records every alignment
        if move_labels:
            for entry in self.pending:
                entry[2] = start
        st = {"text": text, "section": sec.name, "pad_from": sec.size, "offset": start,
              "size": size, "line": len(self.lines)}
        st.update(extra)
        sec.size = start + size
        self.pending = []
        self.stmts.append(st)
        self.lines.append([text, st])
        return st

    # ---- numbers and expressions ------------------------------------------

    def literal(self, v):
        """v (>= 0) in one of GNU's number forms."""
        r = self.r.random()
        if v < 128 and chr(v) in CHARS and r < 0.1:
            return "'" + chr(v)
        if r < 0.4:
            return str(v)
        if r < 0.65:
            return ("0x%x" if self.r.random() < 0.5 else "0X%X") % v
        if r < 0.8:
            return "0b" + bin(v)[2:]
        if v == 0:
            return "0"
        return "0" + oct(v)[2:]

    def atom(self):
        r = self.r.random()
        if r < 0.15 and self.constants:
            name, v = self.r.choice(self.constants)
            return name, v
        v = self.r.choice([self.r.randint(0, 40), self.r.randint(0, 300), self.r.randint(0, 70000),
                           ord(self.r.choice(CHARS))])
        return self.literal(v), v

    def tree(self, depth):
        """(text, value, level); level 9 is an atom or parenthesised."""
        if depth == 0 or self.r.random() < 0.25:
            t, v = self.atom()
            return t, v, 9
        if self.r.random() < 0.15:
            t, v, lv = self.tree(depth - 1)
            op = self.r.choice("-~!")
            if lv < 9:
                t = "(" + t + ")"
            value = {"-": -v, "~": ~v, "!": 0 if v else 1}[op]
            return op + t, value, 9
        op = self.r.choice(self.r.choice(LEVELS))
        a = self.tree(depth - 1)
        b = self.tree(depth - 1)
        if op in ("<<", ">>"):
            n = self.r.randint(0, 20)
            b = (self.literal(n), n, 9)
        v = apply(op, a[1], b[1])
        if v is None or abs(v) >= LIMIT or (op == ">>" and a[1] < 0):
            t, v = self.atom()
            return t, v, 9
        lv = LEVEL[op]
        ta = a[0] if a[2] >= lv and self.r.random() > 0.1 else "(" + a[0] + ")"
        tb = b[0] if b[2] > lv and not b[0].startswith(("-", "~", "!")) \
            and self.r.random() > 0.1 else "(" + b[0] + ")"
        return ta + op + tb, v, lv

    def expression(self, lo, hi):
        """An expression whose value lies in lo..hi: (text, value)."""
        r = self.r.random()
        if r < 0.45:
            v = self.pick(lo, hi)
            if v < 0:
                return "-" + self.literal(-v), v
            return self.literal(v), v
        if r < 0.55 and self.constants:
            fits = [c for c in self.constants if lo <= c[1] <= hi]
            if fits:
                return self.r.choice(fits)
        t, v, lv = self.tree(self.r.randint(1, 3))
        target = self.pick(lo, hi)
        c = target - v
        if lv < LEVEL["+"]:
            t = "(" + t + ")"
        text = t + ("+" if c >= 0 else "-") + self.literal(abs(c))
        return text, target

    def pick(self, lo, hi):
        r = self.r.random()
        if r < 0.3:
            edges = [v for v in (lo, hi, 0, 1, -1, 0x7FFF, 0x8000, 0xFFFF, -0x8000, 255, -128)
                     if lo <= v <= hi]
            return self.r.choice(edges)
        if r < 0.6:
            return max(lo, min(hi, self.r.randint(-300, 300)))
        return self.r.randint(lo, hi)

    # ---- registers ---------------------------------------------------------

    def reg(self, n, named=True):
        if named and self.r.random() < 0.6:
            names = [name for name, v in ABI.items() if v == n]
            return "$" + self.r.choice(names)
        return "$%d" % n

    def reg_number(self, avoid=()):
        while True:
            n = self.r.choice([0, 1, 31, 30, 29]) if self.r.random() < 0.25 else \
                self.r.randint(0, 31)
            if n not in avoid:
                return n

    def need(self, uses_at=False, names_at=False):
        """Puts the $at mode the next statement needs in force."""
        if uses_at and not self.at_mode:
            self.line("\t.set at")
            self.at_mode = True
        elif names_at and self.at_mode:
            self.line("\t.set noat")
            self.at_mode = False

    # ---- instructions ------------------------------------------------------

    def memory(self):
        base = self.reg_number()
        r = self.r.random()
        if r < 0.15:
            return "(" + self.reg(base) + ")", [base]
        if r < 0.25 and self.labels:
            label = self.r.choice(self.labels)[0]
            return "%%lo(%s)(%s)" % (label, self.reg(base)), [base]
        text, _ = self.expression(-32768, 32767)
        return text + "(" + self.reg(base) + ")", [base]

    def row_instruction(self, row, in_text=True):
        kinds = (row.extended or row.operands).split()
        ops, regs, pending = [], [], None
        name = row.gnu
        for k in kinds:
            if k in ("g", "f", "F", "G"):
                n = self.reg_number()
                regs.append(n)
                if k == "g":
                    ops.append(self.reg(n))
                elif k == "G":
                    ops.append("$%d" % n)
                else:
                    ops.append("$f%d" % n)
            elif k == "m":
                text, _ = self.memory()
                ops.append(text)
            elif k in ("b", "t"):
                ops.append(None)
                pending = (k, len(ops) - 1)
            else:
                lo, hi = RANGES[k]
                if k == "c20" and row.quillon == "break":
                    v = self.r.randint(0, 1048575)
                    form = self.r.random()
                    if form < 0.3 and v <= 1023:
                        ops.append(self.literal(v))
                    else:
                        ops.append("%s,%s" % (self.literal(v >> 10), self.literal(v & 1023)))
                    continue
                text, _ = self.expression(lo, hi)
                ops.append(text)
        q = row.quillon
        if q in ("jalr31", "jalr") and len(regs) == 1 and regs[0] == 31:
            regs[0] = self.r.randint(0, 30)
            ops[0] = self.reg(regs[0])
        if q == "jalr" and len(regs) == 2 and regs[0] == regs[1]:
            regs[1] = (regs[0] + self.r.randint(1, 31)) % 32
            ops[1] = self.reg(regs[1])
        if q in mnemonics.LINKING and regs[0] == 31:
            regs[0] = self.r.randint(0, 30)
            ops[0] = self.reg(regs[0])
        if q == "jalr31" and self.r.random() < 0.5:
            ops = ["$31"] + ops
        if q in mnemonics.DIVIDES:
            ops = ["$0"] + ops
        self.need(names_at=any(AT_NAME.search(op) for op in ops if op))
        self.realign()
        st = self.emit(None, 4, name=name, ops=ops)
        if in_text and self.cur.name == ".text":
            self.text_targets.append(len(self.stmts) - 1)
        if pending:
            st["pending"] = pending
            self.refs.append(st)
        if has_delay_slot(row):
            self.delay_slot()
        return st

    def delay_slot(self):
        self.row_instruction(self.r.choice(PLAIN + [mnemonics.DEFAULT[-1]] * 10))

    def macro_branch(self, text_ops, size, uses_at=False, names_at=False, name="b"):
        self.need(uses_at, names_at)
        self.realign()
        st = self.emit(None, size, name=name, ops=text_ops)
        self.text_targets.append(len(self.stmts) - 1)
        st["pending"] = ("b", len(text_ops) - 1)
        self.refs.append(st)
        self.delay_slot()

    def realign(self):
        """GNU puts an instruction where the location counter is, aligned or
        not; before one in .text the program aligns the counter itself."""
        sec = self.cur
        pad = -sec.size % 4
        if sec.name != ".text" or not pad:
            return
        r = self.r.random()
        if r < 0.4:
            self.emit(".align 2", 0, 2)
        elif r < 0.6:
            fill = ",%s" % self.literal(self.r.randint(0, 255)) if self.r.random() < 0.5 else ""
            self.emit(".balign 4" + fill, 0, 2, move_labels=False)
        elif r < 0.8:
            self.emit(".space %d" % pad, pad, move_labels=False)
        else:
            target = sec.size + pad
            st = self.emit(".org %s" % self.literal(target), 0, move_labels=False)
            st["size"] = pad
            sec.size = target

    def macro(self):
        """One of GNU's macro instructions."""
        self.realign()
        r = self.r.random()
        dest = self.reg_number(avoid=(0, 1))
        d = self.reg(dest)
        if r < 0.14:
            v = self.pick(-2**31, 2**32 - 1) if self.r.random() < 0.5 else \
                self.r.choice([0, 5, -5, 0x8000, 0xFFFF, 0x10000, 0x12345678, 0x80000000,
                               0xFFFFFFFF, 0xFFFF8000, -0x8001, 0x7FFFFFFF, 0x12340000,
                               -32768, 32767, 65535, 65536])
            if self.r.random() < 0.3:
                text, v = self.expression(-32768, 70000)
            else:
                text = ("-" + self.literal(-v)) if v < 0 else self.literal(v)
            self.need()
            return self.emit("li %s,%s" % (d, text), 4 * li_size(v))
        if r < 0.24:
            if self.labels and self.r.random() < 0.7:
                label = self.r.choice(self.labels)[0]
                extra = self.r.choice(["", "", "+4", "-8", "+0x8000", "+%d" % self.r.randint(0, 99)])
                return self.emit("la %s,%s%s" % (d, label, extra), 8)
            v = self.r.choice([0x1234, 0x12345678, 0x80000400, 0xFFFF, 0x8000, 4, 0x10000])
            return self.emit("la %s,%s" % (d, self.literal(v)), 4 * li_size(v))
        if r < 0.30:
            s = self.reg_number()
            self.need(names_at=s == 1)
            op = self.r.choice(["move", "neg", "negu", "not"])
            if op == "negu" and self.r.random() < 0.3:
                return self.emit("negu %s" % d, 4)
            return self.emit("%s %s,%s" % (op, d, self.reg(s)), 4)
        if r < 0.34:
            s = self.reg_number()
            self.need(names_at=s == 1)
            return self.emit("abs %s,%s" % (d, self.reg(s)), 12)
        if r < 0.38:
            s, t = self.reg_number(), self.reg_number()
            self.need(names_at=1 in (s, t))
            return self.emit("mul %s,%s,%s" % (d, self.reg(s), self.reg(t)), 8)
        if r < 0.46:
            op = self.r.choice(["addiu", "addu", "and", "or", "xor", "subu", "andi", "ori"])
            if op in ("addiu",):
                val, _ = self.expression(-32768, 65535)
            elif op in ("andi", "ori"):
                val, _ = self.expression(0, 65535)
            else:
                val = self.reg(self.reg_number(avoid=(1,)))
            self.need()
            return self.emit("%s %s,%s" % (op, d, val), 4)
        if r < 0.60:
            # A load or store of a symbol or of an absolute address.
            op = self.r.choice(["lw", "lb", "lbu", "lh", "lhu", "sw", "sb", "sh"])
            store = op.startswith("s")
            if self.labels and self.r.random() < 0.6:
                target = self.r.choice(self.labels)[0] + self.r.choice(["", "", "+4", "+2"])
                size = 8
            else:
                v = self.r.choice([self.r.randint(-32768, 32767), self.r.randint(0, 0x7FFFFFFF),
                                   0x12348000, 40000, -4, 100])
                target = ("-" + self.literal(-v)) if v < 0 else self.literal(v)
                size = 4 if -32768 <= v <= 32767 else 8
            self.need(uses_at=store and size == 8)
            return self.emit("%s %s,%s" % (op, d, target), size)
        if r < 0.66:
            hi = self.r.random() < 0.5
            label = self.r.choice(self.labels)[0] if self.labels else "0x12345678"
            extra = self.r.choice(["", "+0x8000", "+4", "-4"])
            self.need()
            # ld wants a %lo after each %hi of a symbol.
            if hi:
                self.emit("lui %s,%%hi(%s%s)" % (d, label, extra), 4)
            op = self.r.choice(["addiu %s,%s,%%lo(%s%s)", "lw %s,%%lo(%s%s)(%s)"])
            if op.startswith("lw"):
                return self.emit(op % (d, label, extra, d), 4)
            return self.emit(op % (d, d, label, extra), 4)
        if self.cur.name != ".text":
            return self.emit("nop", 4)
        # Branch macros.
        r = self.r.random()
        a = self.reg_number(avoid=(0, 1))
        if r < 0.25:
            op = self.r.choice(["b", "bal"])
            return self.macro_branch([None], 4, name=op)
        if r < 0.45:
            op = self.r.choice(["beqz", "bnez"])
            self.need(names_at=False)
            return self.macro_branch([self.reg(a), None], 4, name=op)
        op = self.r.choice(["blt", "ble", "bgt", "bge", "bltu", "bleu", "bgtu", "bgeu"])
        if self.r.random() < 0.5:
            b = self.reg(self.reg_number(avoid=(0, 1, a)))
        else:
            b, _ = self.expression(2, 30000)   # 0 and 1 give one-word branches
        return self.macro_branch([self.reg(a), b, None], 8, uses_at=True, name=op)

    # ---- data ------------------------------------------------------------

    def data(self):
        r = self.r.random()
        bss = self.cur.name in BSS
        if bss:
            r = 0.9 + self.r.random() * 0.1
        if r < 0.2:
            vals = []
            for _ in range(self.r.randint(1, 5)):
                if self.r.random() < 0.15 and self.labels and self.cur.name != ".text.aux":
                    vals.append(self.label_value(127))
                else:
                    vals.append(self.expression(-128, 255)[0])
            return self.emit(".byte " + ",".join(vals), len(vals), move_labels=False)
        if r < 0.45:
            name = self.r.choice(list(CONS))
            size, align = CONS[name]
            n = self.r.randint(1, 4)
            vals = []
            for _ in range(n):
                x = self.r.random()
                if x < 0.25 and self.labels and size >= 4:
                    vals.append(self.r.choice(self.labels)[0] + self.r.choice(["", "+4", "-1"]))
                elif x < 0.35 and size >= 4:
                    vals.append(".")
                elif x < 0.45 and self.late and size >= 4:
                    vals.append(self.r.choice(self.late))
                elif x < 0.55:
                    vals.append(self.label_value(30000))
                else:
                    lo, hi = {2: (-32768, 65535), 4: (-2**31, 2**32 - 1),
                              8: (-2**63, 2**63 - 1)}[size]
                    vals.append(self.expression(lo, hi)[0])
            return self.emit(name + " " + ",".join(vals), size * n, align)
        if r < 0.55:
            name = self.r.choice([".float", ".double"])
            n = self.r.randint(1, 3)
            size, align = (4, 2) if name == ".float" else (8, 3)
            return self.emit(name + " " + ",".join(self.r.choice(FLOATS) for _ in range(n)),
                             size * n, align)
        if r < 0.7:
            name = self.r.choice([".ascii", ".asciz", ".string"])
            parts, size = [], 0
            for _ in range(self.r.randint(1, 2)):
                text, n = self.string()
                parts.append('"%s"' % text)
                size += n + (name != ".ascii")
            return self.emit(name + " " + ",".join(parts), size, move_labels=False)
        if r < 0.8:
            rep = self.r.randint(0, 12)
            size = self.r.choice([1, 2, 4, 8])
            v = self.r.choice([0, 1, 0x11223344, -1, 0xAB])
            text = ".fill %s" % self.literal(rep)
            if self.r.random() < 0.8:
                text += ",%d" % size
                if self.r.random() < 0.8:
                    text += "," + (("-" + self.literal(-v)) if v < 0 else self.literal(v))
            else:
                size = 1
            return self.emit(text, rep * size, move_labels=False)
        if r < 0.88:
            return self.alignment()
        if r < 0.93 or bss:
            n = self.r.randint(1, 40)        # GNU warns of a count of zero
            name = self.r.choice([".space", ".skip"])
            fill = "" if bss or self.r.random() < 0.5 else ",%s" % self.literal(self.r.randint(0, 255))
            return self.emit("%s %s%s" % (name, self.literal(n), fill), n, move_labels=False)
        # .org, forward, relative to the start of the section.
        target = self.cur.size + self.r.randint(0, 24)
        fill = "" if self.r.random() < 0.5 else ",%s" % self.literal(self.r.randint(0, 255))
        st = self.emit(".org %s%s" % (self.literal(target), fill), 0, move_labels=False)
        st["size"] = target - st["offset"]
        self.cur.size = target
        return st

    def alignment(self):
        if self.r.random() < 0.5:
            n = self.r.randint(1, 4)
            fill = ""
            if self.r.random() < 0.3 and self.cur.name not in BSS:
                fill = ",%s" % self.literal(self.r.randint(0, 255))
            st = self.emit(".align %d%s" % (n, fill), 0, n)
        else:
            n = self.r.choice([1, 2, 4, 8, 16])
            fill = ""
            if self.r.random() < 0.3 and self.cur.name not in BSS:
                fill = ",%s" % self.literal(self.r.randint(0, 255))
            log2 = n.bit_length() - 1
            st = self.emit(".balign %d%s" % (n, fill), 0, log2, move_labels=False)
        return st

    def label_value(self, most):
        """A difference of two labels of this section above, or `.` less
        one, of at most most (less the padding still to come)."""
        here = [e for e in self.labels if e[1] == self.cur.name]
        if len(here) < 2 or self.r.random() < 0.3:
            near = [e for e in here if self.cur.size - e[2] <= most - 8]
            return ".-" + self.r.choice(near)[0] if near else "0"
        a, b = self.r.sample(here, 2)
        if a[2] < b[2]:
            a, b = b, a
        return "%s-%s" % (a[0], b[0]) if a[2] - b[2] <= most - 8 else "0"

    def string(self):
        out, size = [], 0
        for _ in range(self.r.randint(0, 10)):
            if self.r.random() < 0.2:
                text, n = self.r.choice(ESCAPES)
            else:
                text, n = self.r.choice(STRING_CHARS), 1
            out.append(text)
            size += n
        text = "".join(out)
        if self.cpp and "??" in text:
            # cpp warns of a trigraph at "??": a byte of the same size instead.
            text = text.replace("?", "!")
        return text, size

    def symbol(self):
        """name = expr, .set, .equ or .equiv of a constant, or of a label
        difference (known to GNU only at the end)."""
        name = "k%d" % self.sym_count
        self.sym_count += 1
        form = self.r.choice(["%s = %s", "%s=%s", "\t.set %s, %s", "\t.equ %s, %s",
                              "\t.equiv %s, %s"])
        here = [e for e in self.labels if e[1] == self.cur.name]
        if len(here) >= 2 and self.r.random() < 0.2:
            a, b = self.r.sample(here, 2)
            self.line(form % (name, "%s-%s" % (a[0], b[0])))
            self.late.append(name)
            return
        text, v = self.expression(-32768, 32767)
        self.line(form % (name, text))
        self.constants.append((name, v))

    # ---- the program --------------------------------------------------------

    def next_row(self):
        """The rows in a shuffled order, each once, then drawn at random."""
        self.row_index += 1
        if self.row_index <= len(self.rows):
            return self.rows[self.row_index - 1]
        return self.r.choice(ROWS)

    def statement(self):
        if self.macros_on and self.r.random() < 0.15:
            return self.block()
        r = self.r.random()
        if self.cur.name != ".text":
            if r < 0.12:
                return self.switch(".text", "\t.text")
            if self.cur.name == ".text.aux" and r < 0.5:
                return self.row_instruction(self.r.choice(PLAIN), in_text=False)
            return self.data()
        if r < 0.06:
            directive, name = self.r.choice(SECTIONS)
            return self.switch(name, directive)
        if r < 0.07:
            return self.symbol()
        if r < 0.10:
            return self.data()
        if r < 0.25:
            return self.macro()
        if r < 0.28:
            self.line("%d:" % self.r.randint(0, 9))
            self.numeric.append((int(self.lines[-1][0][:-1]), len(self.stmts), len(self.lines) - 1))
            return None
        return self.row_instruction(self.next_row())

    def run(self):
        self.rows = ROWS[:]
        self.r.shuffle(self.rows)
        self.row_index = 0
        self.line("\t.set noreorder")
        self.begin_blocks()
        self.row_instruction(mnemonics.DEFAULT[-1])   # .text holds at least one word
        # count statements, and at least every row once.
        while len(self.stmts) < self.count or self.row_index < len(self.rows):
            if self.r.random() < 0.2:
                self.new_label()
            self.statement()
        self.switch(".text", "\t.text")
        self.row_instruction(mnemonics.DEFAULT[-1])
        self.resolve()
        self.layout()

    def resolve(self):
        text_stmts = self.text_targets
        by_index = {}
        for digit, index, line in self.numeric:
            by_index.setdefault(index, []).append((digit, line))
        for st in self.refs:
            kind, pos = st["pending"]
            me = self.stmts.index(st)
            cands = [t for t in text_stmts
                     if abs(self.stmts[t]["offset"] - st["offset"]) < 100000]
            target = self.r.choice(cands)
            if self.r.random() < 0.3:
                near = [t for t in cands if abs(t - me) < 8]
                target = self.r.choice(near) if near else target
            st["ops"][pos] = self.ref_to(target, me, by_index, kind == "b")

    def ref_to(self, target, me, by_index, numeric_ok):
        """A name for the statement target from the statement me: a
        numeric label where one reaches it, else a named label on it."""
        if numeric_ok and target in by_index and self.r.random() < 0.7:
            digit, _ = self.r.choice(by_index[target])
            if target <= me:
                between = [i for d, i, _ in self.numeric if d == digit and target < i <= me]
                if not between:
                    return "%db" % digit
            else:
                between = [i for d, i, _ in self.numeric if d == digit and me < i < target]
                if not between:
                    return "%df" % digit
        st = self.stmts[target]
        if "label" not in st:
            name = "J%d" % target
            st["label"] = name
            self.labels.append([name, ".text", st["offset"], None])
        return st["label"]

    # ---- layout -------------------------------------------------------------

    def groups(self):
        names = sorted(self.sections)
        text = [".text"] + sorted(n for n in names if n.startswith(".text."))
        rodata = [n for n in [".rodata"] if n in self.sections] + \
            sorted(n for n in names if n.startswith(".rodata."))
        data = [".data"] + sorted(n for n in names if n.startswith(".data."))
        bss = [".bss"] + sorted(n for n in names if n.startswith(".bss."))
        done = set(text + rodata + data + bss)
        other = [n for n in names if n not in done]
        return [text, rodata, data, other, bss]

    def layout(self):
        """Addresses of every section by the rules of docs/gnu-sections.md."""
        for sec in self.sections.values():
            # GNU pads the end to the alignment, at most 16 but in code;
            # the program aligns to no more than 16.
            sec.size = align_up(sec.size, min(sec.align, 4))
        address = self.origin
        self.image_end = self.origin
        for n, group in enumerate(self.groups()):
            secs = [self.sections[name] for name in group if name in self.sections]
            if not any(s.size for s in secs) and n > 0:
                for s in secs:           # ld drops the group; its labels stay
                    s.base = address     # where the counter is (nm does not
                    s.dropped = True     # list them)
                continue
            if n > 0:
                address = align_up(address, max(s.align for s in secs))
            for s in secs:
                address = align_up(address, s.align)
                s.base = address
                address += s.size
            if group[0] != ".bss":
                self.image_end = address

    # ---- writing ------------------------------------------------------------

    def text_of(self, st):
        if st["text"] is not None:
            return st["text"]
        ops = st["ops"]
        return st["name"] + (" " + ",".join(ops) if ops else "")

    def source_name(self):
        return "gnu.S" if self.cpp else "gnu.s"

    def write(self, directory):
        out, rows = [], []
        labels_at = {}
        for i, st in enumerate(self.stmts):
            if "label" in st:
                labels_at[id(st)] = st["label"]
        for text, st in self.lines:
            if st is None:
                out.append(text)
                continue
            if id(st) in labels_at:
                out.append(labels_at[id(st)] + ":")
            body = self.text_of(st)
            out.append("\t" + body)
            sec = self.sections[st["section"]]
            if st["size"] and st["section"] not in BSS:
                rows.append("%d\t%d\t%d\t%s\t%s" % (sec.base + st["offset"] - self.origin,
                                                    st["size"], len(out), body, st["section"]))
        with open(os.path.join(directory, self.source_name()), "w") as f:
            f.write("\n".join(out) + "\n")
        if self.cpp:
            os.makedirs(os.path.join(directory, CPP_INCLUDE_DIR), exist_ok=True)
            with open(os.path.join(directory, CPP_INCLUDE_DIR, CPP_HEADER), "w") as f:
                f.write("\n".join(self.header) + "\n")
        with open(os.path.join(directory, "map.tsv"), "w") as f:
            f.write("\n".join(rows) + "\n")
        with open(os.path.join(directory, "symbols.tsv"), "w") as f:
            for name, section, offset, _ in self.labels:
                if not name.startswith(".L") and not self.sections[section].dropped:
                    f.write("%s\t%08x\n" % (name, self.sections[section].base + offset))
            f.write("(end)\t%08x\n" % self.image_end)


def first_difference(directory, image, reference, header=0, out=None):
    """Compares the image (after header bytes) with GNU's; prints the first
    differing byte and its statement to out (standard output when None).
    0 same, 1 different."""
    out = out or sys.stdout
    with open(image, "rb") as f:
        ours = f.read()[header:]
    with open(reference, "rb") as f:
        gnu = f.read()
    if ours == gnu:
        return 0
    n = next((i for i in range(min(len(ours), len(gnu))) if ours[i] != gnu[i]),
             min(len(ours), len(gnu)))
    owner = "(no statement)"
    with open(os.path.join(directory, "map.tsv")) as f:
        for line in f:
            if not line.strip():
                continue
            off, size, number, text, section = line.rstrip("\n").split("\t")
            if int(off) <= n < int(off) + int(size):
                owner = "line %s (%s): %s" % (number, section, text)
                break
    print("body offset 0x%X: quillon %s, GNU %s; %s" % (
        n, ours[n:n + 4].hex() or "(end)", gnu[n:n + 4].hex() or "(end)", owner), file=out)
    if len(ours) != len(gnu):
        print("sizes: quillon %d bytes, GNU %d" % (len(ours), len(gnu)), file=out)
    return 1
