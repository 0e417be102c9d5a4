"""Random programs for comparing quillon with GNU as for MIPS: one program
written twice, in quillon's language and in GNU syntax.

    gen.py gen SEED COUNT DIR [--extended]
        writes DIR/quillon.asm (quillon's language), DIR/gnu.s (GNU syntax)
        and DIR/map.tsv: one row per statement that emits bytes, giving its
        body offset, its size, its quillon line and both texts. With
        --extended the program is in the language of quillon --extended
        (see below).

    gen.py batch FIRST_SEED SEEDS COUNT DIR [--extended]
        the same for SEEDS seeds from FIRST_SEED, into DIR/SEED/ each.

    gen.py compare DIR QUILLON_IMAGE GNU_BINARY SEED
        compares the two images word by word and prints each difference with
        the statement it belongs to; exit status 1 when they differ.

Both programs emit the same bytes in the same order. The GNU text is meant
for `as -march=vr4300 -mabi=o64 -EB --fatal-warnings` with the .text section
taken out by `objcopy -O binary -j .text`, which leaves the unlinked section
with its in-place addends, so a jump or a .word naming a label holds the
label's offset in the section.

Spellings that differ (the mnemonics themselves are spelt as the gnu
field of mnemonics.tsv gives them, jalr31 as jalr, scd1 as sdc1, ...):
  jalr31 r            jalr $31,$r
  two-operand div, divu, ddiv, ddivu rs,rt
                      div $0,$rs,$rt (GNU's two-operand form is a macro)
  break n (one 20-bit code in bits 25..6)
                      break n>>10, n&1023 (two 10-bit codes)
  $hex, %binary       0xhex, 0bbinary
  register r5, 5, $5  $5 (and $f5 where GNU wants a floating-point register)
  branch to a number d (a byte displacement from the next instruction)
                      .+4+d (GNU reads a number as an address)
  NAME equ EXPR       NAME = EXPR
  .byte "text"        .ascii "text"
  .block n,fill       .fill n,1,fill
  .align2/4/8         .balign 2/4/8

Where the two languages differ by design, only what both accept, with the
same meaning, is generated:
  - andi, ori, xori and lui take -32768..65535 in quillon (a negative value
    fills the field in two's complement); GNU takes 0..65535 only.
  - The operation of cache takes 0..65535 in quillon, of which the low five
    bits reach the word; GNU takes 0..31 only.
  - An immediate written as a 32-bit number ($FFFFFFFF is -1 in quillon's
    32-bit arithmetic) is out of range for GNU's wider arithmetic.
  - jalr (and jalr31 with r31) with the same link and jump register is
    refused by GNU, and so is r31 as the register tested by the linking
    branches bgezal, bgezall, bltzal and bltzall.
  - quillon drops the two low bits of a jump target or branch displacement;
    GNU refuses a misaligned target. Only multiples of four are generated.
  - A jump target lies in the 256 MB region of the jump's delay slot: the
    extended language refuses any other, the default language drops its bits.
  - No la or li stands in the delay slot of a branch or jump: the extended
    language refuses one of two words there.
  - quillon's branch reaches -32768..32767 bytes; GNU's reaches four times
    as far.
  - .org in quillon renames the addresses of what follows and writes
    nothing; GNU's pads the section. The GNU text has no .org: a label after
    one is named as label + (quillon address - section offset), and each
    .org keeps that difference a multiple of 8, so alignment agrees.
  - A memory offset cannot hold parentheses in quillon (the first "(" starts
    the base), so offsets are written without them, and an offset text
    holds at most 33 characters.
  - quillon's operators group differently (| loosest, then &, +, -, /, *,
    and - and / group to the right); the quillon text of an expression
    carries the parentheses its grouping needs, the GNU text is fully
    parenthesised.

The extended programs (quillon --extended) mix in, besides all of the above:
  - constants of any 32-bit value, and constants holding a label above them
    (`BASE equ L3`), used in la, li and .word;
  - .org to any 32-bit address, $80000400 above all, where most programs
    begin;
  - branches of up to -131072..131068 bytes, a few of them at the ends of
    that reach;
  - ABI register names (zero, at, v0, ..., s8) for general registers, also
    after a "$" ($sp, and $ra, as the default language reads ra already:
    r10, or the value of a constant a), fN and $fN for floating-point
    registers; constants named like a register (t0, sp, a, f3, ...), whose
    value a register operand of that name takes;
  - the FPU instructions: arithmetic, conversions, comparisons in .s and .d,
    dmfc1, dmtc1, and the spellings sdc1/sdc2;
  - syscall and break without a code, traps with two registers, jalr rs;
  - the pseudo-instructions, written for GNU as their expansions:
      move rd,rs     or rd,rs,$0           b L           beq $0,$0,L
      beqz rs,L      beq rs,$0,L           bnez rs,L     bne rs,$0,L
      neg rd,rs      sub rd,$0,rs          not rd,rs     nor rd,rs,$0
      la rt,v        lui rt,((v+0x8000)>>16)&0xFFFF; addiu rt,rt,v&0xFFFF
      li rt,v        addiu rt,$0,v for -32768..32767; ori rt,$0,v for
                     32768..65535; lui rt,v>>16 when v's low half is 0;
                     else lui rt,v>>16; ori rt,rt,v&0xFFFF. A value not
                     known where pass 2 meets it (a label or constant
                     defined further down) always gives lui and ori.
"""

import random

from programs import mnemonics

# The rows of the default language and of the extended one (mnemonics.tsv).
TABLE = mnemonics.DEFAULT
EXTENDED_ROWS = mnemonics.EXTENDED
PSEUDO_ROWS = [row for row in EXTENDED_ROWS if row.template]
NOP = next(row for row in TABLE if row.quillon == "nop")
ABI_NAMES = (["zero", "at", "v0", "v1", "a0", "a1", "a2", "a3"] +
             ["t%d" % i for i in range(8)] + ["s%d" % i for i in range(8)] +
             ["t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"])
ABI = {name: n for n, name in enumerate(ABI_NAMES)}
ABI["s8"] = 30
# Names a constant of the extended programs may take from the registers.
SHADOWS = ["t0", "sp", "a", "k1", "f3", "fp", "zero"]
WIDE_VALUES = [0x8000, 0xB3FF0020, 0x80000400, 0xFFFF8000, 0x7FFFFFFF, 0x80000000,
               0x12340000, 0xFFFFFFFF, 0x10000, 0xFFFF, 0x7FFF, 0xA4000040]
BRANCH_REACH = {False: (-32768, 32767), True: (-131072, 131068)}


def signed32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def la_words(reg, v):
    """GNU text of la: lui with the half carried, then addiu."""
    u = v & 0xFFFFFFFF
    low = signed32(u << 16) >> 16
    return ["lui $%d,0x%X" % (reg, ((u + 0x8000) >> 16) & 0xFFFF),
            "addiu $%d,$%d,%d" % (reg, reg, low)]


def li_words(reg, v, known):
    """GNU text of li: the shortest form for a value pass 2 knows, else
    lui and ori."""
    s, u = signed32(v), v & 0xFFFFFFFF
    if known and -32768 <= s <= 32767:
        return ["addiu $%d,$0,%d" % (reg, s)]
    if known and 32768 <= s <= 65535:
        return ["ori $%d,$0,0x%X" % (reg, s)]
    if known and u & 0xFFFF == 0:
        return ["lui $%d,0x%X" % (reg, u >> 16)]
    return ["lui $%d,0x%X" % (reg, u >> 16), "ori $%d,$%d,0x%X" % (reg, reg, u & 0xFFFF)]


RANGES = {
    "i": (-32768, 65535), "u": (0, 65535), "s": (0, 31), "c10": (0, 1023),
    "c20": (0, 1048575), "c25": (0, 33554431), "op": (0, 31),
}
DIVIDES = mnemonics.DIVIDES
LINKING = mnemonics.LINKING

# quillon splits an expression at the first operator it finds in this order,
# so the first binds loosest.
ORDER = {"|": 0, "&": 1, "+": 2, "-": 3, "/": 4, "*": 5}
SMALL = 1 << 20


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


class Gen:
    def __init__(self, seed, count, extended=False):
        self.r = random.Random(seed)
        self.count = count
        self.extended = extended
        # The default language holds 200 labels and 200 constants.
        self.symbol_cap = 10**9 if extended else 190
        self.label_count = 0
        self.shadows = {}        # constants named like registers: name -> value
        self.wide = []           # (name, value) of 32-bit constants defined so far
        self.planned = []        # (name, value) of 32-bit constants defined later
        self.far_branches = 0
        self.stmts = []          # dicts, in source order
        self.qloc = 0            # quillon's location counter
        self.goff = 0            # offset in the GNU section (= bytes emitted)
        self.region = 0          # number of .org statements met so far
        self.delta = 0           # qloc - goff in this region
        self.constants = []      # (name, value), defined so far
        self.boundaries = []     # (region, qloc, goff, statement index)
        self.refs = []           # statements waiting for a label
        self.big_blocks = 0

    # ---- numbers ------------------------------------------------------

    def pick_value(self, lo, hi):
        r = self.r.random()
        if r < 0.3:
            edges = [lo, hi, lo + 1, hi - 1, 0, 1, -1, 0x7FFF, 0x8000, 0xFF, 0x100, -0x80]
            edges = [v for v in edges if lo <= v <= hi]
            return self.r.choice(edges)
        if r < 0.6:
            return max(lo, min(hi, self.r.randint(-300, 300)))
        return self.r.randint(lo, hi)

    def literal(self, v, prefix=""):
        """A number in quillon and GNU spelling, v being its value."""
        mag = abs(v)
        form = self.r.random()
        zeros = "0" * self.r.choice([0, 0, 0, 1, 3])   # quillon's side only
        if form < 0.5:
            q, g = zeros + str(mag), str(mag)
        elif form < 0.8:
            digits = "%X" % mag if self.r.random() < 0.5 else "%x" % mag
            if digits in self.shadows:
                digits = digits.upper()      # "$a" would name the constant a
            q, g = "$" + zeros + digits, "0x" + digits
        else:
            q, g = "%" + zeros + bin(mag)[2:], "0b" + bin(mag)[2:]
        if v < 0:
            q, g = "-" + q, "-" + g
        if prefix and self.r.random() < 0.4:
            q = prefix + q
        return q, g

    def expr_tree(self, depth):
        """A random tree whose every partial value stays small."""
        while True:
            t = self._tree(depth)
            if t is not None:
                return t

    def _tree(self, depth):
        if depth == 0 or self.r.random() < 0.3:
            if self.constants and self.r.random() < 0.25:
                name, value = self.r.choice(self.constants)
                return ("name", name, value)
            v = self.r.randint(0, 255)
            if self.r.random() < 0.15:
                return ("lit", -v, -v)
            return ("lit", v, v)
        if self.r.random() < 0.1:
            inner = self._tree(depth - 1)
            return None if inner is None else ("neg", inner, -inner[-1])
        op = self.r.choice("|&+-/*")
        a = self._tree(depth - 1)
        b = self._tree(depth - 1)
        if a is None or b is None:
            return None
        x, y = a[-1], b[-1]
        if op == "|":
            v = x | y
        elif op == "&":
            v = x & y
        elif op == "+":
            v = x + y
        elif op == "-":
            v = x - y
        elif op == "*":
            v = x * y
        else:
            if y == 0:
                return None
            v = trunc_div(x, y)
        if abs(v) > SMALL:
            return None
        return ("bin", op, a, b, v)

    def render(self, t):
        """quillon text (parenthesised for its grouping) and GNU text."""
        kind = t[0]
        if kind == "name":
            return t[1], t[1]
        if kind == "lit":
            return self.literal(t[1])
        if kind == "neg":
            q, g = self.render(t[1])
            if t[1][0] == "bin" or t[1][0] == "neg" or (t[1][0] == "lit" and t[1][1] < 0):
                q = "(" + q + ")"
            return "-" + q, "-(" + g + ")"
        _, op, a, b, _ = t
        qa, ga = self.render(a)
        qb, gb = self.render(b)
        # Parentheses beyond those the grouping needs change nothing.
        if self.needs_paren(a, op, left=True) or self.r.random() < 0.05:
            qa = "(" + qa + ")"
        if self.needs_paren(b, op, left=False) or self.r.random() < 0.05:
            qb = "(" + qb + ")"
        return qa + op + qb, "(" + ga + op + gb + ")"

    @staticmethod
    def needs_paren(t, op, left):
        if t[0] == "neg" or (t[0] == "lit" and t[1] < 0):
            return True
        if t[0] != "bin":
            return False
        if left:
            return ORDER[t[1]] <= ORDER[op]
        return ORDER[t[1]] < ORDER[op]

    def expression(self, v, parens=True):
        """An expression of value v; without parens its quillon text holds
        none (for a memory offset)."""
        for _ in range(50):
            t = self.expr_tree(self.r.randint(1, 3))
            c = v - t[-1]
            fix = ("lit", abs(c), abs(c))
            t = ("bin", "+" if c >= 0 else "-", t, fix, v)
            q, g = self.render(t)
            if not parens and "(" in q:
                continue
            if parens and self.r.random() < 0.05:
                q = "(" + q + ")"
            if len(q) < 120:
                return q, g
        return self.literal(v)

    def value_text(self, v, prefix="", parens=True, names=True):
        r = self.r.random()
        if r < 0.12 and names:
            fits = [c for c in self.constants if c[1] == v]
            if fits:
                name = self.r.choice(fits)[0]
                return (prefix + name if prefix and self.r.random() < 0.3 else name), name
        if r < 0.22:
            q, g = self.expression(v, parens)
            if prefix and self.r.random() < 0.3:
                q = prefix + q
            return q, g
        return self.literal(v, prefix)

    def operand_value(self, lo, hi, prefix="", parens=True):
        if self.constants and self.r.random() < 0.1:
            fits = [c for c in self.constants if lo <= c[1] <= hi]
            if fits:
                name, _ = self.r.choice(fits)
                q = prefix + name if prefix and self.r.random() < 0.3 else name
                return q, name, None
        v = self.pick_value(lo, hi)
        q, g = self.value_text(v, prefix, parens)
        return q, g, v

    # ---- operands ------------------------------------------------------

    def register(self, n, fpr=False, abi=True):
        if self.extended:
            named = self.register_name(n, fpr, abi)
            if named:
                return named, ("$f%d" if fpr else "$%d") % n
        r = self.r.random()
        if r < 0.55:
            q = "r%d" % n
        elif r < 0.75:
            q = str(n)
        elif r < 0.85:
            q = ("r$%X" if self.r.random() < 0.5 or ("%x" % n) in self.shadows else "$%x") % n
        elif r < 0.92:
            q = ("r%%%s" if self.r.random() < 0.5 else "%%%s") % bin(n)[2:]
        else:
            q = "r%02d" % n
        return q, ("$f%d" if fpr else "$%d") % n

    def register_name(self, n, fpr, abi):
        """In the extended language, often a name for register n: fN for an
        FPU register, an ABI name for a general one, or a constant named
        like a register that holds n; None for the default spellings."""
        if self.r.random() < 0.3:
            return None
        names = [name for name, v in self.shadows.items() if v == n]
        if "a" in self.shadows and self.shadows["a"] == n and "ra" not in self.shadows:
            names.append("ra")
        # After a "$" a name is a register whatever the symbols; without one,
        # a symbol keeps its name, and "ra" is what the default language
        # reads (the prefix r and a, r10 or a's value).
        if fpr:
            names += ["$f%d" % n] * 2
            if ("f%d" % n) not in self.shadows:
                names += ["f%d" % n] * 4
        if abi and not fpr:
            for name, v in ABI.items():
                if v != n:
                    continue
                names.append("$" + name)
                if name != "ra" and name not in self.shadows:
                    names += [name] * 3
        return self.r.choice(names) if names else None

    def reg_number(self):
        if self.r.random() < 0.3:
            return self.r.choice([0, 1, 31, 30, 29])
        return self.r.randint(0, 31)

    def memory(self):
        base = self.reg_number()
        qb, gb = self.register(base)
        r = self.r.random()
        if r < 0.1:
            return "(" + qb + ")", "(" + gb + ")"
        while True:
            q, g, _ = self.operand_value(-32768, 32767, parens=False)
            if len(q) <= 33:
                return q + "(" + qb + ")", g + "(" + gb + ")"

    # ---- statements ----------------------------------------------------

    def add(self, kind, q, g, size=0, **extra):
        st = {"kind": kind, "q": q, "g": g, "size": size, "goff": self.goff}
        st.update(extra)
        self.stmts.append(st)
        self.qloc += size
        self.goff += size
        return st

    def align_to(self, n):
        pad = (-self.qloc) % n
        if pad:
            if self.r.random() < 0.7:
                self.add("data", ".align%d" % n, ".balign %d" % n, pad)
            else:
                fill = self.r.randint(0, 255)
                self.add("data", ".block %d,%d" % (pad, fill), ".fill %d,1,%d" % (pad, fill), pad)

    def instruction(self, row):
        q_name, g_name, shape = row.quillon, row.gnu, row.operands
        template = row.template or None
        if self.extended and row.extended:
            shape = row.extended
        self.align_to(4)
        self.boundaries.append((self.region, self.qloc, self.goff, len(self.stmts)))
        kinds = shape.split()
        qs, gs = [], []
        regs = []
        pending = None
        for k in kinds:
            if k in ("g", "f", "F", "G"):
                n = self.reg_number()
                regs.append(n)
                q, g = self.register(n, fpr=(k in "fF"), abi=(k == "g"))
            elif k == "m":
                q, g = self.memory()
            elif k == "b":
                q, g = None, None
                pending = ("branch", len(qs))
            elif k == "t":
                q, g = None, None
                pending = ("jump", len(qs))
            else:
                lo, hi = RANGES[k]
                q, g, v = self.operand_value(lo, hi, "#")
                if k == "c20" and q_name == "break":
                    if v is None:
                        v = dict(self.constants)[g]
                    g = "%d,%d" % (v >> 10, v & 1023)
            qs.append(q)
            gs.append(g)
        if q_name in ("jalr31", "jalr") and len(regs) == 1 and regs[0] == 31:
            regs[0] = self.r.randint(0, 30)
            qs[0], gs[0] = self.register(regs[0])
        if q_name == "jalr" and len(regs) == 2 and regs[0] == regs[1]:
            regs[1] = (regs[0] + self.r.randint(1, 31)) % 32
            qs[1], gs[1] = self.register(regs[1])
        if q_name in LINKING and regs[0] == 31:
            regs[0] = self.r.randint(0, 30)
            qs[0], gs[0] = self.register(regs[0])
        if q_name == "jalr31":
            gs = ["$31"] + gs
        if q_name in DIVIDES:
            gs = ["$0"] + gs
        # A branch or jump: the word after it stands in its delay slot.
        transfers = "b" in kinds or "t" in kinds or q_name in ("jr", "jalr", "jalr31")
        st = self.add("insn", None, None, 4, qname=q_name, gname=g_name,
                      qops=qs, gops=gs, region=self.region, qloc=self.qloc,
                      template=template, transfers=transfers)
        if pending:
            st["pending"] = pending
            self.refs.append(st)
        return st

    def constant(self):
        if len(self.constants) >= self.symbol_cap:
            return
        name = ("n%d" if self.extended else "k%d") % len(self.constants)
        v = self.pick_value(-32768, 32767)
        q, g = self.value_text(v, names=False)
        self.add("equ", "%s equ %s" % (name, q), "%s = %s" % (name, g))
        self.constants.append((name, v))

    def data_byte(self):
        qs, gs, size = [], [], 0
        for _ in range(self.r.randint(0, 6)):
            if self.r.random() < 0.3:
                n = self.r.randint(1, 12)
                text = "".join(self.r.choice(STRING_CHARS) for _ in range(n))
                qs.append('"%s"' % text)
                gs.append('.ascii "%s"' % text)
                size += n
            else:
                q, g, _ = self.operand_value(-128, 255)
                qs.append(q)
                gs.append(".byte " + g)
                size += 1
        if not qs:
            self.add("data", ".byte", "", 0)
            return
        self.add("data", ".byte " + self.sep().join(qs), "\n\t".join(gs), size)

    def data_half(self):
        self.align_to(2)
        n = self.r.randint(1, 5)
        vals = [self.operand_value(-32768, 65535) for _ in range(n)]
        self.add("data", ".hword " + self.sep().join(v[0] for v in vals),
                 ".hword " + ",".join(v[1] for v in vals), 2 * n)

    def data_word(self):
        self.align_to(4)
        n = self.r.randint(1, 4)
        qs, gs, refs = [], [], []
        for i in range(n):
            if self.r.random() < 0.25:
                qs.append(None)
                gs.append(None)
                refs.append(i)
            else:
                v = self.pick_value(-2**31, 2**32 - 1)
                if self.r.random() < 0.5:
                    v = self.pick_value(-2**31, 2**31 - 1)
                if -SMALL <= v <= SMALL:
                    q, g = self.value_text(v)
                elif v < 0:
                    q, g = "-" + str(-v), "-" + str(-v)
                else:
                    q, g = self.literal(v)
                qs.append(q)
                gs.append(g)
        st = self.add("word", None, None, 4 * n, qops=qs, gops=gs, region=self.region)
        if refs:
            st["pending"] = ("words", refs)
            self.refs.append(st)

    def block(self, big=False):
        count = self.r.randint(4000, 12000) if big else self.pick_value(0, 40)
        fill = self.pick_value(0, 255)
        qc, gc = self.value_text(count, "#", names=False)
        qf, gf = self.value_text(fill, "#", names=False)
        self.add("data", ".block %s%s%s" % (qc, self.sep(), qf), ".fill %s,1,%s" % (gc, gf), count)

    def org(self):
        # The new address keeps quillon's address and the section offset
        # congruent modulo 8.
        targets = [self.r.randint(0, 0x10000), self.r.randint(0, 0x7F000000)]
        if self.extended:
            targets += [0x80000400, self.r.randint(0x80000000, 0xFFF00000)]
        target = self.r.choice(targets)
        target += (self.goff - target) % 8
        q, _ = self.literal(target, "#")
        self.add("org", ".org " + q, "")
        self.qloc = target
        self.region += 1
        self.delta = self.qloc - self.goff

    def sep(self):
        return self.r.choice([",", ", ", " ", "\t", " , "])

    # ---- the extended language ------------------------------------------

    def shadow_constants(self):
        """Constants named like registers, defined first so that every use
        of the name means the constant."""
        for name in self.r.sample(SHADOWS, self.r.randint(0, 3)):
            v = self.r.randint(0, 31)
            q, g = self.literal(v)
            self.add("equ", "%s equ %s" % (name, q), "%s = %s" % (name, g))
            self.shadows[name] = v

    def wide_value(self):
        return self.r.choice(WIDE_VALUES + [self.r.randint(0, 0xFFFFFFFF)])

    def wide_constant(self):
        """A constant of any 32-bit value, or of a label above it."""
        name = "w%d" % (len(self.wide) + len(self.planned))
        above = [b for b in self.boundaries if b[3] < len(self.stmts)]
        if above and self.r.random() < 0.3:
            label, qloc, _ = self.label_at(self.r.choice(above))
            q, v = label, qloc
        else:
            v = self.wide_value()
            q, _ = self.literal(v)
        # GNU's text uses the value itself wherever the constant stands.
        self.add("equ", "%s equ %s" % (name, q), "")
        self.wide.append((name, v))

    def plan_constant(self):
        """A 32-bit constant that a li above its definition uses."""
        name = "w%d" % (len(self.wide) + len(self.planned))
        self.planned.append((name, self.wide_value()))
        return self.planned[-1]

    def define_planned(self):
        name, v = self.planned.pop(0)
        q, _ = self.literal(v)
        self.add("equ", "%s equ %s" % (name, q), "")
        self.wide.append((name, v))

    def load_operand(self, forward_ok):
        """The value of a la or li: (quillon text, value or None when a
        label further down gives it, whether pass 2 knows it there)."""
        r = self.r.random()
        if r < 0.25 and self.wide:
            name, v = self.r.choice(self.wide)
            return name, v, True
        if r < 0.35 and forward_ok:
            name, v = self.plan_constant()
            return name, v, False
        if r < 0.5 and self.constants:
            name, v = self.r.choice(self.constants)
            return name, v, True
        if r < 0.65 and self.boundaries:
            label, qloc, _ = self.label_at(self.r.choice(self.boundaries))
            extra = self.r.choice([0, 0, 4, -4, 0x8000, 0x7FFC])
            return label + ("%+d" % extra if extra else ""), qloc + extra, True
        if r < 0.8 and forward_ok:
            return None, None, False
        v = self.r.choice([0, -1, 32767, 32768, 65535, 65536, -32768, -32769,
                           self.wide_value(), self.r.randint(-40000, 70000)])
        q, _ = self.literal(v)
        return q, v, True

    def load(self, name):
        """la or li of a register and a value."""
        self.align_to(4)
        # quillon refuses two words in a delay slot: a nop fills the slot.
        last = next((st for st in reversed(self.stmts) if st["size"]), None)
        if last is not None and last.get("transfers"):
            self.instruction(NOP)
        reg = self.reg_number()
        qr, _ = self.register(reg)
        q, v, known = self.load_operand(forward_ok=self.count > 20)
        if name == "la":
            size = 8
        else:
            size = len(li_words(reg, v, known)) * 4 if q else 8
        st = self.add("load", None, None, size, qname=name, qops=[qr, q], reg=reg,
                      index=len(self.stmts))
        if q is None:
            st["pending"] = ("value",)
            self.refs.append(st)
        else:
            words = la_words(reg, v) if name == "la" else li_words(reg, v, known)
            st["gwords"] = words

    def far_branch(self):
        """A branch to a label at the far end of its reach, backward
        (-131072 bytes) or forward (131068), or a few words short."""
        rows = [row for row in TABLE + PSEUDO_ROWS if row.operands.endswith("b")]
        short = 4 * self.r.choice([0, 0, 1, 2, 7])
        if self.r.random() < 0.5:
            self.instruction(NOP)
            self.gap(131064 - short, 0)
            branch = self.instruction(self.r.choice(rows))
            label, _, _ = self.label_at(self.boundaries[-2])
        else:
            branch = self.instruction(self.r.choice(rows))
            self.gap(131068 - short, 1)
            self.instruction(NOP)
            label, _, _ = self.label_at(self.boundaries[-1])
        self.refs.remove(branch)
        pos = branch.pop("pending")[1]
        branch["qops"][pos] = label
        branch["gops"][pos] = label

    def gap(self, size, fill):
        """size bytes of fill, in blocks of at most 65532 (a count of .block
        is 16 bits)."""
        while size:
            part = min(size, 65532)
            self.add("data", ".block %d,%d" % (part, fill), ".fill %d,1,%d" % (part, fill), part)
            size -= part

    def extended_statement(self):
        """Now and then a statement only the extended language has."""
        r = self.r.random()
        if r < 0.015:
            self.wide_constant()
        elif r < 0.025 and self.planned:
            self.define_planned()
        elif r < 0.06:
            self.load("la")
        elif r < 0.11:
            self.load("li")
        elif r < 0.113 and self.far_branches < 2:
            self.far_branches += 1
            self.far_branch()

    def run(self):
        table = TABLE + EXTENDED_ROWS if self.extended else TABLE
        rows = table[:]
        self.r.shuffle(rows)
        if self.extended:
            self.shadow_constants()
            if self.r.random() < 0.6:
                self.add("org", ".org $80000400", "")
                self.qloc = 0x80000400
                self.region += 1
                self.delta = self.qloc - self.goff
        if self.r.random() < 0.5:
            self.org()
        for i in range(self.count):
            row = rows[i] if i < len(rows) else self.r.choice(table)
            if self.extended:
                self.extended_statement()
            r = self.r.random()
            if r < 0.02:
                self.constant()
            elif r < 0.04:
                self.data_byte()
            elif r < 0.05:
                self.data_half()
            elif r < 0.06:
                self.data_word()
            elif r < 0.067:
                self.block()
            elif r < 0.072:
                n = self.r.choice([2, 4, 8])
                pad = (-self.qloc) % n
                self.add("data", ".align%d" % n, ".balign %d" % n, pad)
            elif r < 0.0735 and self.big_blocks < 5:
                self.big_blocks += 1
                self.block(big=True)
            elif r < 0.075:
                self.org()
            self.instruction(row)
        while self.planned:
            self.define_planned()
        self.resolve()

    # ---- labels ---------------------------------------------------------

    def label_at(self, b):
        region, qloc, goff, index = b
        st = self.stmts[index]
        if "label" not in st:
            if self.label_count >= self.symbol_cap:
                return None
            st["label"] = "L%d" % self.label_count
            st["label_delta"] = qloc - goff
            self.label_count += 1
        return st["label"], qloc, qloc - goff

    def resolve(self):
        by_region = {}
        for b in self.boundaries:
            by_region.setdefault(b[0], []).append(b)
        labelled = lambda bs: [b for b in bs if "label" in self.stmts[b[3]]]
        for st in self.refs:
            what = st["pending"]
            if what[0] == "branch":
                pos = what[1]
                next_pc = st["qloc"] + 4
                lo, hi = BRANCH_REACH[self.extended]
                cands = [b for b in by_region[st["region"]] if lo <= b[1] - next_pc <= hi]
                pick = self.choose_target(cands, next_pc)
                got = self.label_at(pick) if pick else None
                if got is None:
                    old = labelled(cands)
                    got = self.label_at(self.r.choice(old)) if old else None
                if got is None or self.r.random() < 0.05:
                    lo, hi = BRANCH_REACH[self.extended]
                    d = 4 * self.r.randint(lo // 4, hi // 4) if self.r.random() < 0.3 else \
                        4 * self.r.randint(-20, 20)
                    q, g = self.literal(d)
                    st["qops"][pos] = q
                    st["gops"][pos] = ".+4" + ("+" if d >= 0 else "") + g
                else:
                    st["qops"][pos] = got[0]
                    st["gops"][pos] = got[0]
            elif what[0] == "value":
                # A label further down: pass 2 does not know it yet.
                below = [b for b in self.boundaries if b[3] > st["index"]]
                label, qloc, _ = self.label_at(self.r.choice(below))
                st["qops"][1] = label
                words = la_words if st["qname"] == "la" else \
                    (lambda reg, v: li_words(reg, v, False))
                st["gwords"] = words(st["reg"], qloc)
            elif what[0] == "jump":
                pos = what[1]
                # The target lies in the 256 MB region of the delay slot.
                region = (st["qloc"] + 4) & 0xF0000000
                inside = lambda address: (address & 0xF0000000) == region
                got = None
                if self.r.random() < 0.7:
                    cands = [b for b in self.boundaries if inside(b[1])]
                    got = self.label_at(self.r.choice(cands)) if cands else None
                if got is None:
                    v = region | 4 * self.r.randint(0, 2**26 - 1)
                    q, g = self.literal(v)
                else:
                    name, qloc, delta = got
                    q, g = name, name + "%+d" % delta
                    extra = 4 * self.r.randint(-16, 16)
                    if self.r.random() < 0.2 and inside(qloc + extra):
                        q += "%+d" % extra
                        g += "%+d" % extra
                st["qops"][pos] = q
                st["gops"][pos] = g
            else:
                for pos in what[1]:
                    got = self.label_at(self.r.choice(self.boundaries))
                    if got is None:
                        old = [b for b in self.boundaries if "label" in self.stmts[b[3]]]
                        got = self.label_at(self.r.choice(old)) if old else ("0", 0, 0)
                    name, _, delta = got
                    st["qops"][pos] = name
                    st["gops"][pos] = name + "%+d" % delta if name != "0" else "0"

    def choose_target(self, cands, next_pc):
        if not cands:
            return None
        r = self.r.random()
        if r < 0.4:
            near = [b for b in cands if abs(b[1] - next_pc) <= 64]
            if near:
                return self.r.choice(near)
        if r < 0.5:
            return min(cands, key=lambda b: b[1])    # farthest back
        if r < 0.6:
            return max(cands, key=lambda b: b[1])    # farthest forward
        return self.r.choice(cands)

    # ---- output ---------------------------------------------------------

    def write(self, directory):
        qlines, glines, rows = [], [], []
        crlf = self.r.random() < 0.2
        for st in self.stmts:
            if "label" in st:
                if self.r.random() < 0.5:
                    qlines.append(st["label"] + ":")
                    label_prefix = ""
                else:
                    label_prefix = st["label"] + ": "
                glines.append(st["label"] + ":")
            else:
                label_prefix = ""
            if st["kind"] == "insn":
                sep = self.sep()
                q = st["qname"] + (" " + sep.join(st["qops"]) if st["qops"] else "")
                if st.get("template"):
                    g = st["gname"] + " " + st["template"].format(*st["gops"])
                else:
                    g = st["gname"] + (" " + ",".join(st["gops"]) if st["gops"] else "")
            elif st["kind"] == "load":
                q = st["qname"] + " " + self.sep().join(st["qops"])
                g = "\n\t".join(st["gwords"])
            elif st["kind"] == "word":
                q = ".word " + self.sep().join(st["qops"])
                g = ".word " + ",".join(st["gops"])
            else:
                q, g = st["q"], st["g"]
            indent = self.r.choice(["\t", "  ", " ", ""]) if not label_prefix else ""
            tail = ""
            if self.r.random() < 0.05:
                tail = self.r.choice(["\t; note", " ;", " ; r1, $ff, \"x", ";x"])
            qlines.append(label_prefix + indent + q + tail)
            if st["size"]:
                rows.append("%d\t%d\t%d\t%s\t%s" % (st["goff"], st["size"], len(qlines),
                                                    q.replace("\t", " "),
                                                    g.replace("\n\t", " | ")))
            if g:
                glines.append("\t" + g)
        end = "\r\n" if crlf else "\n"
        with open(directory + "/quillon.asm", "w", newline="") as f:
            f.write(end.join(qlines) + end)
        with open(directory + "/gnu.s", "w") as f:
            f.write("\t.set noreorder\n\t.set noat\n\t.set nomacro\n\t.text\n")
            f.write("\n".join(glines) + "\n")
        with open(directory + "/map.tsv", "w") as f:
            f.write("\n".join(rows) + "\n")


STRING_CHARS = [chr(c) for c in range(32, 127) if chr(c) not in '"\\']


def compare(directory, quillon_image, gnu_binary, seed):
    with open(quillon_image, "rb") as f:
        qb = f.read()
    with open(gnu_binary, "rb") as f:
        gb = f.read()
    rows = []
    with open(directory + "/map.tsv") as f:
        for line in f:
            if line.strip():
                off, size, qline, qtext, gtext = line.rstrip("\n").split("\t")
                rows.append((int(off), int(size), int(qline), qtext, gtext))
    differences = 0
    shown = set()
    for off in range(0, max(len(qb), len(gb)), 4):
        qw, gw = qb[off:off + 4], gb[off:off + 4]
        if off >= len(qb) and gw.strip(b"\0") == b"":
            continue                    # GNU pads its section
        if qw == gw:
            continue
        differences += 1
        owner = [r for r in rows if r[0] < off + 4 and off < r[0] + r[1]]
        where = "; ".join("line %d: %s  [GNU: %s]" % (r[2], r[3], r[4]) for r in owner
                          if r[2] not in shown) or "(no statement)"
        shown.update(r[2] for r in owner)
        print("seed %s offset 0x%X: quillon %s GNU %s  %s" %
              (seed, off, qw.hex() or "-", gw.hex() or "-", where))
    if differences:
        print("%d differing words (seed %s)" % (differences, seed))
    return 1 if differences else 0


# The generators by the syntax of the program given to quillon; each writes
# DIR/gnu.s and DIR/map.tsv, and quillon's own writes DIR/quillon.asm for
# compare. The GNU-syntax one (programs.gnu) gives quillon gnu.s itself,
# and writes DIR/symbols.tsv, the label addresses its layout predicts
# (tests/differential/gnu_run.sh).
from programs import gnu  # noqa: E402

GENERATORS = {"quillon": Gen, "gnu": gnu.GnuGen}
