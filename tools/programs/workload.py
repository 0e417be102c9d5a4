"""Seeded generator of benchmark workloads for quillon.

Writes one program in quillon's source language (main.asm, eight include
files, one raw binary file) and, unless --no-gnu is given, the same program
in GNU as syntax (main.s and its include files), so that the body of
quillon's image can be compared byte for byte with GNU's flat binary.

The program has 150 labels and 100 constants, uses the mnemonics of the
whole instruction table, expressions over constants and labels, and the data
directives .byte (with strings), .hword, .word, .align2/4/8, .block, .file,
.org and .wantsize, with the cartridge header directives at the top.

Every line is valid in both languages:
  - values stay inside the ranges of their operand kinds in both assemblers
    (signed immediates -32768..32767, unsigned ones 0..65535, codes and shift
    amounts inside their fields, registers 0..31, constants inside 16 bits);
  - expressions have at most one operator at each level, with every inner
    operation in parentheses, so quillon's operator grouping and GNU's usual
    precedence give the same value;
  - uses of a label's absolute address (j, jal, .word, hi/lo halves, label
    differences) are written with the label in quillon and as the number the
    generator computed in GNU, since GNU leaves those to the linker;
  - branches name a label within reach in both.

The command is bench/gen_workload.py.
"""

import bisect
import os
import random

from programs import mnemonics

ORIGIN = 0x400
LABEL_COUNT = 150
CONSTANT_COUNT = 100
CONSTANTS_IN_DEFS = 70
INCLUDE_SEGMENTS = 7            # besides the definitions file: 8 includes
BRANCH_BACK = 32768             # reach of a branch, counted from loc + 4
BRANCH_FORWARD = 32767


# The instructions, their GNU spellings and weights in the mix come from
# mnemonics.tsv; the operand signature of each follows from its operands:
#   R3     rd, rs, rt               SH    rd, rt, shift 0..31
#   IS     rt, rs, signed 16        IU    rt, rs, unsigned 16
#   LUI    rt, unsigned 16          MEM   rt, offset(base)
#   B2     rs, rt, label            B1    rs, label
#   B1L    rs (not r31), label      BC    label
#   J      absolute target          JR    rs
#   JALR31 rs (not r31)             JALR  rd, rs (different)
#   DIV    rs, rt (GNU: div $0,rs,rt)   R2    rs, rt
#   R1     rs                       TRAP  rs, rt, code 0..1023
#   TRAPI  rs, signed 16            COP   operation 0..0x1FFFFFF
#   BRK    code 0..0xFFFFF (GNU: two codes)   SYS  code 0..0xFFFFF
#   CACHE  operation 0..31, offset(base)      NONE  no operands
SIGNATURES = {
    "g g g": "R3", "g g s": "SH", "g g i": "IS", "g g u": "IU", "g u": "LUI",
    "g m": "MEM", "f m": "MEM", "g g b": "B2", "g b": "B1", "b": "BC", "t": "J",
    "g": "R1", "g g": "R2", "g f": "R2", "g g c10": "TRAP", "g i": "TRAPI",
    "c25": "COP", "c20": "SYS", "op m": "CACHE", "": "NONE",
}
BY_NAME = {"jr": "JR", "jalr31": "JALR31", "jalr": "JALR", "break": "BRK"}


def signature(row):
    if row.quillon in mnemonics.DIVIDES:
        return "DIV"
    if row.quillon in mnemonics.LINKING:
        return "B1L"
    return BY_NAME.get(row.quillon) or SIGNATURES[row.operands]


# Mnemonic, operand signature, GNU spelling, weight in the mix.
INSNS = [(row.quillon, signature(row), row.gnu, row.weight) for row in mnemonics.DEFAULT]

CONTROL = {"B2", "B1", "B1L", "BC", "J", "JR", "JALR31", "JALR"}

LABEL_WORDS = [
    "boot", "init", "main_loop", "read_pad", "draw", "sprite", "dma_wait",
    "vi_setup", "ai_fill", "tlb_map", "cache_flush", "copy", "clear", "fade",
    "tile", "scroll", "audio", "mix", "timer", "irq", "exception", "table",
    "buffer", "message", "palette", "font", "matrix", "vertex", "light",
    "score", "level", "enemy", "player", "physics", "collide", "spawn",
]
CONSTANT_WORDS = [
    "SCREEN_W", "SCREEN_H", "STEP", "COUNT", "STRIDE", "MASK", "SHIFT",
    "OFFSET", "SIZE", "LIMIT", "SPEED", "DELAY", "FRAMES", "COLOR", "DEPTH",
    "TILES", "VOICES", "RATE", "BANK", "PAGE", "ROWS", "COLS", "FLAGS",
    "MODE", "LEVELS", "LIVES", "GRAVITY", "WIDTH", "HEIGHT", "SLOTS",
]
COMMENTS = [
    "load the next entry", "advance the pointer", "loop until done",
    "save the return address", "restore the stack", "wait for the DMA",
    "clear the status bits", "set up the frame buffer", "count down",
    "fetch the controller state", "scale by the stride", "mask the low bits",
    "write the colour", "next tile", "store the result", "skip if zero",
    "branch delay slot", "select the bank", "copy one word", "done",
]
STRING_WORDS = [
    "HELLO", "WORLD", "GAME OVER", "PRESS START", "PAUSE", "LEVEL", "SCORE",
    "PLAYER ONE", "CONTINUE", "OPTIONS", "SOUND", "STEREO", "MONO", "READY",
]
REG_WEIGHTS = [1] + [3] * 25 + [1, 1, 2, 4, 2, 3]   # r0..r31
Q_REGS = ["r%d" % r for r in range(32)]
GNU_REGS = ["$%d" % r for r in range(32)]


class Workload:
    def __init__(self, seed, lines):
        self.rng = random.Random(seed)
        self.target_lines = lines
        self.constants = []          # (name, value) in definition order
        self.const_lines = []        # (quillon text, GNU text)
        self.labels = {}             # name -> address
        self.code_labels = []        # sorted (address, name), 4-aligned
        self.all_labels = []         # every label name, in order
        self.stream = []             # phase-1 records
        self.loc = ORIGIN
        self.blob = b""
        self.mnemonics_used = set()
        self.const_cache = {}
        self.reg_pool = []
        self.branch_fallbacks = 0

    # ---------- numbers and expressions ----------

    def num(self, v, allow_bin=True):
        """A literal in one of the radixes; negative values are decimal."""
        r = self.rng.random()
        if v < 0:
            return str(v), str(v)
        if r < 0.55:
            return str(v), str(v)
        if r < 0.9 or not allow_bin or v > 255:
            return "$%X" % v, "0x%X" % v
        return "%" + format(v, "b"), "0b" + format(v, "b")

    def consts_in(self, lo, hi):
        key = (lo, hi, len(self.constants))
        found = self.const_cache.get(key)
        if found is None:
            found = [(n, v) for n, v in self.constants if lo <= v <= hi]
            self.const_cache[key] = found
        return found

    def atom(self, lo, hi):
        """A number or a constant with a value in lo..hi."""
        rng = self.rng
        if self.constants and rng.random() < 0.45:
            cands = self.consts_in(lo, hi)
            if cands:
                n, v = rng.choice(cands)
                return n, n, v
        v = self.small(lo, hi)
        q, g = self.num(v)
        return q, g, v

    def small(self, lo, hi):
        """A value in lo..hi, mostly small."""
        rng = self.rng
        a, b = max(lo, -64), min(hi, 256)
        if a <= b and rng.random() < 0.7:
            return rng.randint(a, b)
        return rng.randint(lo, hi)

    def expr(self, lo, hi, parens=True):
        """An expression with a value in lo..hi: a literal, a constant, or one
        operator over two operands; with parens an operand may itself be a
        parenthesised operation. Returns (quillon, GNU, value)."""
        rng = self.rng
        if rng.random() < 0.6 or not self.constants:
            return self.atom(lo, hi)
        for _ in range(8):
            op = rng.choice("++--*&|/")
            if parens and rng.random() < 0.3:
                # An inner operation goes in parentheses.
                lq, lg, lv = self.expr(0, 4096, parens=False)
                if any(c in lq for c in "+-*/&|"):
                    lq, lg = "(" + lq + ")", "(" + lg + ")"
            else:
                lq, lg, lv = self.atom(0, 4096)
            if op == "+":
                rv = rng.randint(0, 512)
                v = lv + rv
            elif op == "-":
                rv = rng.randint(0, 512)
                v = lv - rv
            elif op == "*":
                rv = rng.randint(1, 16)
                v = lv * rv
            elif op == "&":
                rv = rng.choice([0xFF, 0xFFF, 0x7FF0, 0xF0, 0x3FF, 0xFFFC])
                v = lv & rv
            elif op == "|":
                rv = rng.choice([1, 2, 4, 0x10, 0x100, 0x800])
                v = lv | rv
            else:
                rv = rng.choice([1, 2, 4, 8, 3, 16])
                v = lv // rv        # lv >= 0: truncation and floor agree
            if lo <= v <= hi:
                rq, rg = self.num(rv)
                return lq + op + rq, lg + op + rg, v
        return self.atom(lo, hi)

    # ---------- operands ----------

    def reg(self, avoid=None):
        while True:
            if not self.reg_pool:
                self.reg_pool = self.rng.choices(range(32), REG_WEIGHTS, k=4096)
            r = self.reg_pool.pop()
            if r != avoid:
                break
        if self.rng.random() < 0.02:
            return str(r), GNU_REGS[r], r
        return Q_REGS[r], GNU_REGS[r], r

    def imm_signed(self):
        rng = self.rng
        if rng.random() < 0.05 and len(self.labels) >= 2:
            d = self.label_difference(-32768, 32767)
            if d:
                return d
        q, g, _ = self.expr(-32768, 32767)
        if rng.random() < 0.05:
            q = "#" + q
        return q, g

    def imm_unsigned(self, mnemonic, loc):
        rng = self.rng
        if self.labels and rng.random() < 0.2:
            name = rng.choice(self.all_labels)
            a = self.labels[name]
            if mnemonic == "lui":
                return name + "/65536", str(a >> 16)
            return name + "&$FFFF", "0x%X" % (a & 0xFFFF)
        if rng.random() < 0.3:
            v = rng.choice([0xA440, 0xA460, 0xA450, 0xA430, 0x8000, 0xBFC0,
                            0xFFFF, 0x00FF, 0x0F0F, 0x1F, 0x3FFF])
            q, g = "$%X" % v, "0x%X" % v
        else:
            q, g, _ = self.expr(0, 65535)
        if rng.random() < 0.05:
            q = "#" + q
        return q, g

    def label_difference(self, lo, hi):
        rng = self.rng
        for _ in range(4):
            a, b = rng.sample(self.all_labels, 2)
            d = self.labels[a] - self.labels[b]
            if lo <= d <= hi:
                return a + "-" + b, str(d)
        return None

    def mem(self):
        rng = self.rng
        bq, bg, _ = self.reg()
        r = rng.random()
        if r < 0.55:
            v = rng.choice([0, 0, 4, 8, 12, 16, 20, 24, 32, -4, -8, -16, 64])
            oq, og = str(v), str(v)
        elif r < 0.6 and len(self.labels) >= 2:
            d = self.label_difference(-32768, 32767)
            oq, og = d if d else ("0", "0")
        else:
            oq, og, _ = self.expr(-32768, 32767, parens=False)
        if rng.random() < 0.03 and oq == "0":
            oq = ""     # (rN) alone means offset 0
        return "%s(%s)" % (oq, bq), "%s(%s)" % (og, bg)

    def code(self, hi):
        v = self.rng.choice([0, 1, 7, self.rng.randint(0, hi)])
        return self.num(v, allow_bin=False)

    def branch_target(self, loc):
        """A 4-aligned label within reach of a branch at loc, or None."""
        labels = self.code_labels
        base = loc + 4
        i = bisect.bisect_left(labels, (base - BRANCH_BACK, ""))
        j = bisect.bisect_right(labels, (base + BRANCH_FORWARD, "\x7f"))
        if i >= j:
            return None
        # Prefer the nearest labels, as loops do.
        k = self.rng.randint(i, j - 1)
        near = bisect.bisect_right(labels, (base, "\x7f"))
        if self.rng.random() < 0.6:
            k = min(max(near - 1 - self.rng.randint(0, 1), i), j - 1)
        return labels[k][1]

    # ---------- instructions ----------

    def render_insn(self, idx, loc):
        m, sig, gm, _ = INSNS[idx]
        rng = self.rng
        if sig == "R3":
            a, b, c = self.reg(), self.reg(), self.reg()
            ops = [a[:2], b[:2], c[:2]]
        elif sig == "SH":
            a, b = self.reg(), self.reg()
            if rng.random() < 0.3:
                sq, sg, _ = self.atom(0, 31)
            else:
                sq = sg = str(rng.randint(0, 31))
            ops = [a[:2], b[:2], (sq, sg)]
        elif sig == "IS":
            a, b = self.reg(), self.reg()
            ops = [a[:2], b[:2], self.imm_signed()]
        elif sig == "IU":
            a, b = self.reg(), self.reg()
            ops = [a[:2], b[:2], self.imm_unsigned(m, loc)]
        elif sig == "LUI":
            ops = [self.reg()[:2], self.imm_unsigned(m, loc)]
        elif sig == "MEM":
            ops = [self.reg()[:2], self.mem()]
        elif sig in ("B2", "B1", "B1L", "BC"):
            target = self.branch_target(loc)
            if target is None:
                # No label within reach: a plain instruction keeps the size.
                self.branch_fallbacks += 1
                return self.render_insn(INSN_INDEX["addu"], loc)
            if sig == "B2":
                ops = [self.reg()[:2], self.reg()[:2], (target, target)]
            elif sig == "B1":
                ops = [self.reg()[:2], (target, target)]
            elif sig == "B1L":
                ops = [self.reg(avoid=31)[:2], (target, target)]
            else:
                ops = [(target, target)]
        elif sig == "J":
            a, name = rng.choice(self.code_labels)
            ops = [(name, "0x%X" % a)]
        elif sig == "JR":
            ops = [self.reg()[:2]]
        elif sig == "JALR31":
            ops = [self.reg(avoid=31)[:2]]
        elif sig == "JALR":
            d = self.reg()
            s = self.reg(avoid=d[2])
            ops = [d[:2], s[:2]]
        elif sig == "DIV":
            a, b = self.reg(), self.reg()
            self.mnemonics_used.add(m)
            return ("%s %s, %s" % (m, a[0], b[0]),
                    "%s $0,%s,%s" % (gm, a[1], b[1]))
        elif sig == "R2":
            ops = [self.reg()[:2], self.reg()[:2]]
        elif sig == "R1":
            ops = [self.reg()[:2]]
        elif sig == "TRAP":
            ops = [self.reg()[:2], self.reg()[:2], self.code(1023)]
        elif sig == "TRAPI":
            ops = [self.reg()[:2], self.imm_signed()]
        elif sig == "COP":
            q, g = self.code(0x1FFFFFF)
            if rng.random() < 0.1:
                q = "#" + q
            ops = [(q, g)]
        elif sig == "BRK":
            v = rng.choice([0, 7, rng.randint(0, 0xFFFFF)])
            self.mnemonics_used.add(m)
            return ("break %s" % self.num(v, allow_bin=False)[0],
                    "break %d, %d" % (v >> 10, v & 1023))
        elif sig == "SYS":
            ops = [self.code(0xFFFFF)]
        elif sig == "CACHE":
            v = rng.randint(0, 31)
            ops = [(str(v), str(v)), self.mem()]
        else:
            self.mnemonics_used.add(m)
            return m, gm
        self.mnemonics_used.add(m)
        sep = rng.choice([", ", ",", ", "])
        q = m.ljust(8) + sep.join(o[0] for o in ops)
        g = gm.ljust(8) + ", ".join(o[1] for o in ops)
        return q, g

    # ---------- phase 1: layout ----------

    def add(self, kind, *args, label=None, comment=None):
        self.stream.append((kind, args, label, comment))

    def define_label(self, name):
        self.labels[name] = self.loc
        self.all_labels.append(name)
        if self.loc % 4 == 0:
            self.code_labels.append((self.loc, name))

    def align(self, n):
        pad = (-self.loc) % n
        self.loc += pad
        self.add("align", n)

    def make_constants(self):
        rng = self.rng
        names = []
        for i in range(CONSTANT_COUNT):
            names.append("%s_%d" % (CONSTANT_WORDS[i % len(CONSTANT_WORDS)], i))
        for i, name in enumerate(names):
            if i < 40 or rng.random() < 0.5:
                r = rng.random()
                if r < 0.7:
                    v = rng.choice([rng.randint(0, 64), rng.randint(0, 1024),
                                    rng.randint(0, 32767)])
                elif r < 0.85:
                    v = -rng.randint(1, 512)
                else:
                    v = rng.randint(0, 255)
                q, g = self.num(v)
            else:
                q, g, v = self.expr(-32768, 32767)
            self.constants.append((name, v))
            self.const_lines.append(("%s equ %s" % (name, q),
                                     "%s = %s" % (name, g)))

    def data_chunk(self, label):
        """A few lines of data; returns the number of lines added."""
        rng = self.rng
        lines = 0
        kind = rng.choice(["string", "bytes", "hwords", "words", "words",
                           "block", "mixed"])
        if kind == "hwords" and self.loc % 2:
            self.align(2)
            lines += 1
        if kind == "words" and self.loc % 4:
            self.align(4)
            lines += 1
        if label:
            self.define_label(label)
        first = True
        n = rng.randint(1, 4)
        for _ in range(n):
            lab = label if first else None
            first = False
            if kind == "string" or (kind == "mixed" and rng.random() < 0.5):
                parts = []
                size = 0
                for _ in range(rng.randint(1, 3)):
                    s = rng.choice(STRING_WORDS)
                    parts.append(("s", s))
                    size += len(s)
                    if rng.random() < 0.5:
                        v = rng.choice([0, 10, 13, 32, 255])
                        parts.append(("n", v))
                        size += 1
                self.add("bytes", parts, label=lab)
                self.loc += size
            elif kind == "bytes" or kind == "mixed":
                vals = []
                for _ in range(rng.randint(1, 8)):
                    q, g, v = self.expr(-128, 255, parens=True)
                    vals.append(("v", q, g))
                self.add("bytes", vals, label=lab)
                self.loc += len(vals)
            elif kind == "hwords":
                cnt = rng.randint(1, 6)
                self.add("hwords", cnt, label=lab)
                self.loc += 2 * cnt
            elif kind == "words":
                cnt = rng.randint(1, 4)
                self.add("words", cnt, label=lab)
                self.loc += 4 * cnt
            else:
                cnt = rng.randint(0, 64)
                fill = rng.choice([0, 0xFF, 0xAA, rng.randint(0, 255)])
                self.add("block", cnt, fill, label=lab)
                self.loc += cnt
            lines += 1
        if self.loc % 4 or rng.random() < 0.2:
            self.align(rng.choice([4, 4, 8]))
            lines += 1
        return lines

    def layout(self):
        rng = self.rng
        weights = [w for _, _, _, w in INSNS]
        idx_all = list(range(len(INSNS)))
        non_control = [i for i in idx_all if INSNS[i][1] not in CONTROL]
        nc_weights = [INSNS[i][3] for i in non_control]
        insn_choices = rng.choices(idx_all, weights, k=self.target_lines + 16)
        nc_choices = rng.choices(non_control, nc_weights, k=self.target_lines + 16)
        pick = 0

        body_lines = max(self.target_lines - 40 - CONSTANT_COUNT
                         + CONSTANTS_IN_DEFS, 200)
        label_at = [int((i + 0.25) * body_lines / LABEL_COUNT)
                    for i in range(LABEL_COUNT)]
        blob_at = body_lines * 2 // 5
        next_label = 0
        names = ["%s_%d" % (LABEL_WORDS[i % len(LABEL_WORDS)], i)
                 for i in range(LABEL_COUNT)]
        in_delay_slot = False
        covered = 0
        n = 0
        while n < body_lines:
            label = None
            if next_label < LABEL_COUNT and n >= label_at[next_label]:
                label = names[next_label]
                next_label += 1
            if n >= blob_at and not self.blob and not in_delay_slot:
                size = rng.randint(1500, 3000)
                self.blob = bytes(rng.randrange(256) for _ in range(size))
                if label:
                    self.define_label(label)
                self.add("file", label=label,
                         comment="raw data from another file")
                self.loc += size
                self.align(4)
                n += 2
                continue
            r = rng.random()
            if not in_delay_slot and r < 0.03:
                n += self.data_chunk(label)
                continue
            if not in_delay_slot and r < 0.06:
                self.add("comment", rng.choice(COMMENTS))
                if label:
                    self.define_label(label)
                    self.add("label", label=label)
                    n += 1
                n += 1
                continue
            if not in_delay_slot and r < 0.075:
                self.add("blank")
                if label:
                    self.define_label(label)
                    self.add("label", label=label)
                    n += 1
                n += 1
                continue
            # An instruction; early on, walk the table so that every
            # mnemonic appears even in a small workload.
            if in_delay_slot:
                idx = nc_choices[pick]
            elif covered < len(INSNS) and n % 7 == 3:
                idx = covered
                covered += 1
            else:
                idx = insn_choices[pick]
            pick += 1
            comment = rng.choice(COMMENTS) if rng.random() < 0.15 else None
            if label:
                self.define_label(label)
                if rng.random() < 0.6:
                    self.add("label", label=label)
                    n += 1
                    label = None
            self.add("insn", idx, self.loc, label=label, comment=comment)
            self.loc += 4
            in_delay_slot = INSNS[idx][1] in CONTROL
            n += 1
        while next_label < LABEL_COUNT:
            self.define_label(names[next_label])
            self.add("label", label=names[next_label])
            next_label += 1
            self.add("insn", INSN_INDEX["nop"], self.loc)
            self.loc += 4
        self.code_labels.sort()

    # ---------- phase 2: text ----------

    def render_stream(self):
        """Yields (quillon line, GNU line) for each record of the stream."""
        rng = self.rng
        for kind, args, label, comment in self.stream:
            prefix_q = prefix_g = " " * 8
            if label and kind != "label":
                prefix_q = prefix_g = (label + ":").ljust(8) + " "
            if kind == "insn":
                q, g = self.render_insn(args[0], args[1])
            elif kind == "label":
                yield label + ":", label + ":"
                continue
            elif kind == "comment":
                yield "; " + args[0], "# " + args[0]
                continue
            elif kind == "blank":
                yield "", ""
                continue
            elif kind == "align":
                q = ".align%d" % args[0]
                g = ".balign %d, 0" % args[0]
            elif kind == "bytes":
                # GNU's .byte takes no strings: its line is a run of .ascii
                # and .byte statements split by ";".
                qs, gparts = [], []
                for p in args[0]:
                    if p[0] == "s":
                        qs.append('"%s"' % p[1])
                        gparts.append(("ascii", '"%s"' % p[1]))
                        continue
                    text = p[1] if p[0] == "v" else str(p[1])
                    gtext = p[2] if p[0] == "v" else str(p[1])
                    qs.append(text)
                    if gparts and gparts[-1][0] == "byte":
                        gparts[-1] = ("byte", gparts[-1][1] + ", " + gtext)
                    else:
                        gparts.append(("byte", gtext))
                q = ".byte   " + ", ".join(qs)
                g = " ; ".join(".%s %s" % part for part in gparts)
            elif kind == "hwords":
                qs, gs = [], []
                for _ in range(args[0]):
                    if rng.random() < 0.15 and len(self.labels) >= 2:
                        d = self.label_difference(-32768, 65535)
                        if d:
                            qs.append(d[0])
                            gs.append(d[1])
                            continue
                    qv, gv, _ = self.expr(-32768, 65535)
                    qs.append(qv)
                    gs.append(gv)
                q = ".hword  " + ", ".join(qs)
                g = ".half   " + ", ".join(gs)
            elif kind == "words":
                qs, gs = [], []
                for _ in range(args[0]):
                    r = rng.random()
                    if r < 0.5:
                        name = rng.choice(self.all_labels)
                        a = self.labels[name]
                        if rng.random() < 0.3:
                            k = rng.choice([4, 8, 16, 32])
                            qs.append("%s+%d" % (name, k))
                            gs.append("0x%X" % (a + k))
                        else:
                            qs.append(name)
                            gs.append("0x%X" % a)
                    elif r < 0.75:
                        v = rng.randrange(1 << 32)
                        qs.append("$%08X" % v)
                        gs.append("0x%08X" % v)
                    else:
                        qv, gv, _ = self.expr(-32768, 32767)
                        qs.append(qv)
                        gs.append(gv)
                q = ".word   " + ", ".join(qs)
                g = ".word   " + ", ".join(gs)
            elif kind == "block":
                cq, cg = self.num(args[0])
                fq, fg = self.num(args[1])
                q = ".block  %s, %s" % (cq, fq)
                g = ".fill   %s, 1, %s" % (cg, fg)
            elif kind == "file":
                q = '.file   "blob.bin"'
                g = '.incbin "blob.bin"'
            else:
                raise AssertionError(kind)
            q, g = prefix_q + q, prefix_g + g
            if comment:
                q = q.ljust(40) + "; " + comment
                g = g.ljust(40) + "# " + comment
            yield q, g


INSN_INDEX = {m: i for i, (m, _, _, _) in enumerate(INSNS)}


def write(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))
        f.write("\n")


def generate(outdir, lines, seed, gnu):
    os.makedirs(outdir, exist_ok=True)
    w = Workload(seed, lines)
    w.make_constants()
    w.layout()
    rendered = list(w.render_stream())

    # Ending: pad the body so that the image, header included, is a whole
    # number of 4 KiB (the body then ends on a 16-byte boundary, where GNU
    # ends its section too).
    end = []
    pad = (-w.loc) % 8
    end.append(("        .align8", "        .balign 8, 0"))
    body = w.loc + pad - ORIGIN
    want = -(-(body + 64) // 4096) * 4096
    end.append(("        .wantsize %d          ; pad the image" % want,
                "        .fill   %d, 1, 0" % (want - 64 - body)))

    # Seven stretches of the body go into include files.
    n = len(rendered)
    seg_len = max(n // 100, 8)
    cuts = []
    for k in range(INCLUDE_SEGMENTS):
        start = (k + 1) * n // (INCLUDE_SEGMENTS + 1)
        cuts.append((start, min(start + seg_len, n)))

    head_q = [
        "; benchmark workload: %d lines, seed %d" % (lines, seed),
        "        .v64header",
        '        .romname "BENCH WORKLOAD"',
        '        .manufacturer "N"',
        '        .romid "BW"',
        '        .romcountry "E"',
        '        .include "defs.asm"',
    ]
    head_g = [
        "# benchmark workload: %d lines, seed %d" % (lines, seed),
        "        .set noreorder",
        "        .set noat",
        "        .set nomacro",
        "        .text",
        "# the cartridge header is quillon's own",
        '        .include "defs.s"',
    ]
    defs = w.const_lines[:CONSTANTS_IN_DEFS]
    rest = w.const_lines[CONSTANTS_IN_DEFS:]
    head_q += [q for q, _ in rest] + ["        .org $%X" % ORIGIN]
    head_g += [g for _, g in rest] + ["# origin $%X" % ORIGIN]

    main_q, main_g = list(head_q), list(head_g)
    files = {"defs": ([q for q, _ in defs], [g for _, g in defs])}
    pos = 0
    for k, (a, b) in enumerate(cuts, 1):
        main_q += [q for q, _ in rendered[pos:a]]
        main_g += [g for _, g in rendered[pos:a]]
        main_q.append('        .include "seg%d.asm"' % k)
        main_g.append('        .include "seg%d.s"' % k)
        files["seg%d" % k] = ([q for q, _ in rendered[a:b]],
                              [g for _, g in rendered[a:b]])
        pos = b
    main_q += [q for q, _ in rendered[pos:]] + [q for q, _ in end]
    main_g += [g for _, g in rendered[pos:]] + [g for _, g in end]

    write(os.path.join(outdir, "main.asm"), main_q)
    for name, (q, g) in files.items():
        write(os.path.join(outdir, name + ".asm"), q)
    with open(os.path.join(outdir, "blob.bin"), "wb") as f:
        f.write(w.blob)
    if gnu:
        write(os.path.join(outdir, "main.s"), main_g)
        for name, (q, g) in files.items():
            write(os.path.join(outdir, name + ".s"), g)

    total = len(main_q) + sum(len(q) for q, _ in files.values())
    stats = {
        "lines": total, "body_bytes": want - 64,
        "mnemonics": len(w.mnemonics_used), "labels": len(w.labels),
        "constants": len(w.constants), "include_files": len(files),
        "branches_out_of_reach": w.branch_fallbacks,
    }
    with open(os.path.join(outdir, "lines"), "w") as f:
        f.write("%d\n" % total)
    print("%s: %d lines, %d body bytes, %d mnemonics, %d labels, "
          "%d constants, %d include files, %d branches out of reach" % (
              outdir, total, stats["body_bytes"], stats["mnemonics"],
              stats["labels"], stats["constants"], stats["include_files"],
              stats["branches_out_of_reach"]))
    return stats


def size_name(n):
    if n % 1000000 == 0:
        return "%dm" % (n // 1000000)
    if n % 1000 == 0:
        return "%dk" % (n // 1000)
    return str(n)

