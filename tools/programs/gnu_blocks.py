"""The "macros" feature of the GNU-syntax programs (gnu.py): GNU's
assembler macros, conditional assembly, repetition and, for a program
written as a .S file, the C preprocessor.

    GnuGen(seed, count, macros=True)            gnu.s
    GnuGen(seed, count, macros=True, cpp=True)  gnu.S and inc/gen.h

With macros the program defines macros (parameters, defaults, :req, \\@ in
local labels, a macro that uses another, .exitm under a conditional, .purgem
and a redefinition) and uses them; it holds every conditional form (.if,
.ifdef, .ifndef, .ifeq, .ifne, .ifb, .ifnb with .elseif and .else) of
values defined above, in macros and outside; .rept with a counter symbol,
.irp and .irpc, nested in each other and in macros. A .S program also
includes a generated header of #define constants and function-like macros
(from the folder inc/, with one constant given on the command line, see
CPP_DEFINES) and holds #if/#ifdef/#ifndef/#else/#endif blocks.

Every block is one statement of the layout: its first line carries the
bytes of the whole expansion, which the generator computes as it writes it
(a macro's size from its current definition, a conditional's from the
branch its values take). The branches not taken hold text GNU skips: plain
instructions, now and then one GNU would refuse, and nested conditionals.

GNU reads the source once, so a conditional or a count sees only what is
defined above it; NEGATIVE holds small programs where it is defined below,
with GNU's error.
"""

MACRO_REGS = [2, 3] + list(range(8, 26)) + [30]     # never $0, $at, k0/k1, gp, sp, ra

# Constants the .S program gets from the command line (cpp -D, quillon
# --define): name -> value; a name without a value is defined as 1.
CPP_DEFINES = {"QD_BASE": 0x120, "QD_FLAG": None}
CPP_HEADER = "gen.h"
CPP_INCLUDE_DIR = "inc"

# Programs that GNU refuses, each with the line and the message of GNU's
# first error: the value of a conditional or a count is defined only below it.
NEGATIVE = [
    ("if_of_a_constant_below",
     "\t.set noreorder\nstart:\tnop\n\t.if later\n\tnop\n\t.endif\nlater = 1\n",
     3, 'non-constant expression in ".if" statement'),
    ("ifne_of_a_constant_below",
     "\t.set noreorder\nstart:\tnop\n\t.ifne later\n\tnop\n\t.endif\nlater = 1\n",
     3, 'non-constant expression in ".if" statement'),
    ("ifeq_of_a_constant_below",
     "\t.set noreorder\nstart:\tnop\n\t.ifeq later-1\n\tnop\n\t.endif\n\t.equ later, 1\n",
     3, 'non-constant expression in ".if" statement'),
    ("if_of_a_label_below",
     "\t.set noreorder\nstart:\tnop\n\t.if fwd-start\n\tnop\n\t.endif\nfwd:\tnop\n",
     3, 'non-constant expression in ".if" statement'),
    ("elseif_of_a_constant_below",
     "\t.set noreorder\nstart:\tnop\n\t.if 0\n\t.elseif later\n\tnop\n\t.endif\nlater = 1\n",
     4, 'non-constant expression in ".elseif" statement'),
    ("rept_of_a_count_below",
     "\t.set noreorder\nstart:\tnop\n\t.rept later\n\tnop\n\t.endr\nlater = 2\n",
     3, "bad or irreducible absolute expression"),
    ("if_in_a_macro_of_an_argument_below",
     "\t.set noreorder\n\t.macro m n\n\t.if \\n\n\tnop\n\t.endif\n\t.endm\n"
     "start:\tm later\nlater = 1\n",
     3, 'non-constant expression in ".if" statement'),
]


class Macro:
    """A macro as currently defined: its kind, parameters and the numbers
    its size depends on."""

    def __init__(self, name, kind, params, words, extra=None):
        self.name = name
        self.kind = kind
        self.params = params      # [(name, default text or None, required)]
        self.words = words        # instructions of the body (kind "arith")
        self.extra = extra or {}


class MacroBlocks:
    """Mixed into GnuGen: the blocks of the macros feature."""

    def init_blocks(self, macros, cpp):
        self.macros_on = macros or cpp
        self.cpp = cpp
        self.defs = {}            # name -> Macro
        self.macro_count = 0
        self.counter_count = 0
        self.depth = 0            # blocks inside blocks
        self.cpp_constants = []   # (name, value) of the header and the command line
        self.cpp_functions = []   # (name, words) function-like macros of the header
        self.header = []

    # ---- registers and values ---------------------------------------------

    def mreg(self):
        return self.reg(self.r.choice(MACRO_REGS))

    def value(self, lo, hi):
        """An argument text of a value in lo..hi: no blanks or commas, so it
        stays one macro argument."""
        if self.r.random() < 0.2:
            fits = [c for c in self.constants if lo <= c[1] <= hi]
            if fits:
                return self.r.choice(fits)
        text, v = self.expression(lo, hi)
        return text, v

    # ---- the start of a program ----------------------------------------------

    def begin_blocks(self):
        """The first macros, defined before any other statement of the
        feature (so that an assembler without macros stops at .macro)."""
        if not self.macros_on:
            return
        for kind in ["arith", "arith", "nested", "label", "cond", "repeat", "data"]:
            self.define(kind)
        if self.cpp:
            self.begin_cpp()

    def begin_cpp(self):
        self.line('#include "%s"' % CPP_HEADER)
        for name, v in CPP_DEFINES.items():
            self.cpp_constants.append((name, 1 if v is None else v))
        for n in range(self.r.randint(3, 6)):
            name = "QV_%d" % n
            v = self.r.randint(-2000, 2000)
            text = ("(-%d)" if v < 0 else "%d") % abs(v) if self.r.random() < 0.6 \
                else ("(-0x%x)" if v < 0 else "0x%x") % abs(v)
            self.header.append("#define %s %s" % (name, text))
            self.cpp_constants.append((name, v))
        self.header.append("#define QADD(r, v) addiu r, r, (v)")
        self.header.append("#define QMASK(r, v) andi r, r, (v) & 0xffff; ori r, r, (v) & 0xff")
        self.header.append("#define QSHIFT(r) sll r, r, 3")
        self.cpp_functions = [("QADD", 1, 2), ("QMASK", 2, 2), ("QSHIFT", 1, 1)]
        self.header.append("#ifndef QD_BASE")
        self.header.append("#error QD_BASE comes from the command line")
        self.header.append("#endif")

    # ---- definitions -----------------------------------------------------------

    def new_macro_name(self):
        self.macro_count += 1
        return "m_%d" % self.macro_count

    def define(self, kind, name=None):
        name = name or self.new_macro_name()
        if kind == "arith":
            default = self.r.randint(-200, 200)
            params = [("rd", None, True), ("rs", None, False), ("imm", str(default), False)]
            words = self.r.sample(ARITH, self.r.randint(1, 4))
            m = Macro(name, kind, params, len(words), {"default": default})
            self.definition(m, [w % {"d": "\\rd", "s": "\\rs", "i": "\\imm"} for w in words])
        elif kind == "nested":
            inner = self.r.choice([d for d in self.defs.values() if d.kind == "arith"])
            test = self.r.choice([".if (\\n) == 0", ".ifeq \\n", ".if \\n == 0"])
            body = ["%s \\rd, \\rd, (\\n)+1" % inner.name, test, "nop", ".exitm", ".endif",
                    "sll \\rd, \\rd, 2", "srl \\rd, \\rd, 1"]
            m = Macro(name, kind, [("rd", None, True), ("n", "3", False)], 0, {"inner": inner.name})
            self.definition(m, body)
        elif kind == "label":
            if self.r.random() < 0.5:
                body = ["beqz \\rs, .Lskip\\@", "nop", "addiu \\rs, \\rs, -1", ".Lskip\\@:"]
            else:
                body = [".Lback\\@:", "addiu \\rs, \\rs, -1", "bnez \\rs, .Lback\\@", "nop"]
            self.definition(Macro(name, kind, [("rs", None, True)], 3), body)
        elif kind == "cond":
            body = [".ifb \\b", "addiu \\rd, \\rd, \\a", ".elseif (\\b) > (\\a)",
                    "subu \\rd, \\rd, \\rd", "addiu \\rd, \\rd, (\\b)-(\\a)",
                    ".elseif (\\b) == (\\a)", "nop", "nop", "nop", ".else",
                    ".ifnb \\a", "ori \\rd, \\rd, ((\\a)-(\\b))&0xffff", ".endif",
                    ".endif", ".ifdef \\sym", "xori \\rd, \\rd, 1", ".endif",
                    ".ifndef \\sym", "xori \\rd, \\rd, 2", "xori \\rd, \\rd, 3", ".endif"]
            params = [("rd", None, True), ("sym", "k_none", False), ("a", "1", False),
                      ("b", None, False)]
            self.definition(Macro(name, kind, params, 0), body)
        elif kind == "repeat":
            body = [".rept \\n", "addiu \\rd, \\rd, 1", ".endr",
                    ".irp r, \\rd, \\rs", "or \\r, \\r, $0", ".endr"]
            self.definition(Macro(name, kind, [("rd", None, True), ("rs", "$v0", False),
                                               ("n", "2", False)], 0), body)
        elif kind == "data":
            body = [".word \\v, (\\v)+1", ".ifnb \\w", ".word \\w", ".endif"]
            self.definition(Macro(name, kind, [("v", "0", False), ("w", None, False)], 0), body)

    def definition(self, m, body):
        params = []
        for pname, default, required in m.params:
            text = pname + (":req" if required else "")
            if default is not None:
                text += "=" + default
            params.append(text)
        sep = self.r.choice([", ", ","]) if self.r.random() < 0.8 else " "
        self.line("\t.macro %s %s" % (m.name, sep.join(params)))
        for text in body:
            self.line(text if text.endswith(":") else "\t" + text)
        self.line("\t.endm")
        self.defs[m.name] = m

    def redefine(self):
        """.purgem of a macro, then a new body under the same name and
        parameters (macros using it expand the new body from here on)."""
        arith = [d for d in self.defs.values() if d.kind == "arith"]
        victim = self.r.choice(arith)
        self.line("\t.purgem %s" % victim.name)
        del self.defs[victim.name]
        self.define("arith", victim.name)

    # ---- uses ------------------------------------------------------------------

    def words_of(self, name, args):
        """Instructions of one use of macro name with the argument values."""
        m = self.defs[name]
        if m.kind == "arith":
            return m.words
        if m.kind == "nested":
            n = args["n"]
            return self.words_of(m.extra["inner"], {}) + (1 if n == 0 else 2)
        if m.kind == "label":
            return 3
        if m.kind == "cond":
            a, b = args["a"], args.get("b")
            if b is None:
                words = 1
            elif b > a:
                words = 2
            elif b == a:
                words = 3
            else:
                words = 1
            return words + (1 if args["sym_defined"] else 2)
        if m.kind == "repeat":
            return args["n"] + 2
        raise ValueError(m.kind)

    def use_text(self, m, args):
        """The use line: trailing defaults left out now and then."""
        while args and args[-1][1] and self.r.random() < 0.5:
            args = args[:-1]
        texts = [t for t, _ in args]
        while texts and texts[-1] is None:
            texts.pop()
        sep = self.r.choice([", ", ","])
        return m.name + (" " + sep.join(texts) if texts else "")

    def use_macro(self):
        """One use of a code macro: (text, words)."""
        names = [n for n, d in self.defs.items() if d.kind != "data"]
        m = self.defs[self.r.choice(names)]
        rd = self.mreg()
        if m.kind == "arith":
            rs = self.mreg()
            args = [(rd, False), (rs, False)]
            if self.r.random() < 0.7:
                args.append((self.value(-32768, 32767)[0], True))
            return self.use_text(m, args), self.words_of(m.name, {})
        if m.kind == "nested":
            if self.r.random() < 0.3:
                n_text, n = "0", 0
            elif self.r.random() < 0.2:
                n_text, n = None, 3
            else:
                n_text, n = self.value(-32768, 32766)
            args = [(rd, False)] + ([(n_text, False)] if n_text is not None else [])
            return self.use_text(m, args), self.words_of(m.name, {"n": n})
        if m.kind == "label":
            return "%s %s" % (m.name, rd), 3
        if m.kind == "cond":
            names = [c[0] for c in self.constants] + [e[0] for e in self.labels]
            if names and self.r.random() < 0.6:
                sym, defined = self.r.choice(names), True
            else:
                sym, defined = "k_none%d" % self.r.randint(0, 9), False
            a_text, a = self.value(-1000, 1000)
            if self.r.random() < 0.35:
                b_text, b = None, None
            elif self.r.random() < 0.2:
                b_text, b = a_text, a
            else:
                b_text, b = self.value(-1000, 1000)
            args = [(rd, False), (sym, False), (a_text, False)]
            if b_text is not None:
                args.append((b_text, False))
            return self.use_text(m, args), self.words_of(
                m.name, {"a": a, "b": b, "sym_defined": defined})
        if m.kind == "repeat":
            n_text, n = self.value(0, 5)
            args = [(rd, False), (self.mreg(), False), (n_text, False)]
            return self.use_text(m, args), self.words_of(m.name, {"n": n})
        raise ValueError(m.kind)

    # ---- blocks ------------------------------------------------------------------

    def block(self):
        """A statement of the feature in the current section."""
        if self.cur.name in BSS_NAMES or self.cur.name == ".text.aux":
            return self.data()
        if self.cur.name != ".text":
            return self.data_block()
        self.realign()
        r = self.r.random()
        if self.cpp and r < 0.2:
            return self.cpp_block()
        if r < 0.45:
            text, words = self.use_macro()
            return self.emit(text, 4 * words)
        if r < 0.6 and self.depth < 2:
            return self.conditional()
        if r < 0.7:
            return self.rept_counter()
        if r < 0.8:
            return self.irp()
        if r < 0.85 and self.depth == 0:
            return self.redefine()
        if r < 0.9 and self.depth == 0:
            return self.define("arith")
        return self.nested_repeat()

    def emit_block(self, text, size, align=0, move_labels=True):
        """The first line of a block; one that expands to nothing leaves the
        labels above it waiting for the next statement."""
        waiting = self.pending
        st = self.emit(text, size, align, move_labels)
        if not size:
            self.pending = waiting
        return st

    def data_block(self):
        m = self.r.choice([d for d in self.defs.values() if d.kind == "data"])
        v_text, _ = self.value(-100000, 100000)
        if self.r.random() < 0.5:
            w_text, _ = self.value(-100000, 100000)
            return self.emit("%s %s, %s" % (m.name, v_text, w_text), 12, 2)
        if self.r.random() < 0.5:
            return self.emit("%s %s" % (m.name, v_text), 8, 2)
        name = "c_%d" % self.counter_count
        self.counter_count += 1
        count = self.r.randint(0, 5)
        start = self.r.randint(-100, 100)
        self.line("%s = %d" % (name, start))
        st = self.emit_block(".rept %d" % count, count, move_labels=False)
        self.line("\t.byte %s" % name)
        self.line("\t%s = %s + 1" % (name, name))
        self.line("\t.endr")
        self.constants.append((name, start + count))
        return st

    def rept_counter(self):
        """.rept with a counter symbol stepped in its body."""
        name = "c_%d" % self.counter_count
        self.counter_count += 1
        count_text, count = self.value(0, 6)
        start = self.r.randint(-3000, 3000)
        step = self.r.randint(-500, 500)
        self.line(self.r.choice(["%s = %d", "\t.set %s, %d"]) % (name, start))
        st = self.emit_block(".rept " + count_text, 4 * count)
        d, s = self.mreg(), self.mreg()
        use = self.r.choice(["addiu %s, %s, %s" % (d, s, name),
                             "ori %s, %s, (%s)&0xffff" % (d, s, name),
                             "addiu %s, %s, %s*2+1" % (d, s, name)])
        self.line("\t" + use)
        self.line(self.r.choice(["\t%s = %s + %d", "\t.set %s, %s+%d"]) % (name, name, step))
        self.line("\t.endr")
        self.constants.append((name, start + step * count))
        return st

    def irp(self):
        if self.r.random() < 0.5:
            regs = [self.mreg() for _ in range(self.r.randint(1, 4))]
            body = ["addu \\r, \\r, $t9", "ori \\r, \\r, 0x55", "sll \\r, \\r, 1"]
            body = body[:self.r.randint(1, 3)]
            st = self.emit(".irp r, " + ", ".join(regs), 4 * len(body) * len(regs))
            for text in body:
                self.line("\t" + text)
            self.line("\t.endr")
            return st
        digits = "".join(self.r.choice("0123456789abcdef") for _ in range(self.r.randint(1, 5)))
        d = self.mreg()
        body = self.r.choice(["addiu %s, %s, 0x\\c" % (d, d), "ori %s, %s, 0x\\c\\c" % (d, d)])
        st = self.emit(".irpc c, " + digits, 4 * len(digits))
        self.line("\t" + body)
        self.line("\t.endr")
        return st

    def nested_repeat(self):
        """.irp over registers holding .rept and .irpc, and a macro use in
        a .rept."""
        regs = [self.mreg() for _ in range(self.r.randint(1, 3))]
        n = self.r.randint(0, 3)
        digits = "".join(self.r.choice("123456789") for _ in range(self.r.randint(1, 3)))
        if self.r.random() < 0.5:
            st = self.emit_block(".irp r, " + ", ".join(regs), 4 * len(regs) * (n + len(digits)))
            self.line("\t.rept %d" % n)
            self.line("\taddiu \\r, \\r, 1")
            self.line("\t.endr")
            self.line("\t.irpc d, " + digits)
            self.line("\tori \\r, \\r, \\d")
            self.line("\t.endr")
            self.line("\t.endr")
            return st
        text, words = self.use_macro()
        st = self.emit_block(".rept %d" % n, 4 * n * words)
        self.line("\t" + text)
        self.line("\t.endr")
        return st

    # ---- conditionals ---------------------------------------------------------------

    def condition(self, first):
        """A conditional directive of a value defined above: (text, true)."""
        forms = [".if", ".ifeq", ".ifne", ".ifdef", ".ifndef", ".ifb", ".ifnb"] if first \
            else [".elseif"]
        form = self.r.choice(forms)
        if form in (".ifdef", ".ifndef"):
            names = [c[0] for c in self.constants] + [e[0] for e in self.labels]
            if names and self.r.random() < 0.6:
                name, defined = self.r.choice(names), True
            else:
                name, defined = "k_never%d" % self.r.randint(0, 99), False
            return "%s %s" % (form, name), defined == (form == ".ifdef")
        if form in (".ifb", ".ifnb"):
            blank = self.r.random() < 0.5
            text = form if blank else "%s %s" % (form, self.r.choice(["x", "$t0", "1"]))
            return text, blank == (form == ".ifb")
        text, v = self.value(-5, 5) if self.r.random() < 0.5 else self.value(-40000, 40000)
        if self.r.random() < 0.4:
            op = self.r.choice(["==", "!=", "<", ">", "<=", ">="])
            t2, v2 = self.value(-5, 5)
            text = "(%s)%s(%s)" % (text, op, t2)
            v = {"==": v == v2, "!=": v != v2, "<": v < v2, ">": v > v2, "<=": v <= v2,
                 ">=": v >= v2}[op]
        if form == ".ifeq":
            return "%s %s" % (form, text), not v
        return "%s %s" % (form, text), bool(v)

    def conditional(self, cpp=False):
        """A chain of branches; the first true one is assembled: a few
        statements of the program. The others hold skipped text."""
        chain = [self.condition(True)] if not cpp else [self.cpp_condition(True)]
        for _ in range(self.r.randint(0, 2)):
            chain.append(self.condition(False) if not cpp else self.cpp_condition(False))
        if self.r.random() < 0.6:
            chain.append(("#else" if cpp else ".else", True))
        taken = next((i for i, (_, t) in enumerate(chain) if t), None)
        self.depth += 1
        first = None
        for i, (text, _) in enumerate(chain):
            self.line(text if cpp else "\t" + text)
            if i == taken:
                before = len(self.stmts)
                for _ in range(self.r.randint(1, 3)):
                    if self.cur.name != ".text":
                        break
                    if self.r.random() < 0.3:
                        self.block()
                    else:
                        self.statement()
                if first is None and len(self.stmts) > before:
                    first = self.stmts[before]
            else:
                self.skipped(cpp)
        self.line("#endif" if cpp else "\t.endif")
        self.depth -= 1
        if self.cur.name != ".text":
            self.switch(".text", "\t.text")
        return first

    def skipped(self, cpp):
        """Text in a branch not taken: GNU reads past it."""
        for _ in range(self.r.randint(0, 3)):
            r = self.r.random()
            d = self.mreg()
            if r < 0.1:
                self.line("\taddiu %s, %s, 99999" % (d, d))        # out of range
            elif r < 0.15:
                self.line("\tfrob %s" % d)
            elif r < 0.25 and not cpp:
                self.line("\t.if 1")
                self.line("\tbreak")
                self.line("\t.else")
                self.line("\tnop")
                self.line("\t.endif")
            elif r < 0.3 and not cpp:
                self.line("\t.rept 3")
                self.line("\tbreak")
                self.line("\t.endr")
            elif r < 0.35 and self.defs:
                self.line("\t%s %s" % (self.r.choice(list(self.defs)), d))
            else:
                self.line("\t" + self.r.choice(ARITH) % {"d": d, "s": self.mreg(), "i": "77"})

    # ---- the C preprocessor -------------------------------------------------------

    def cpp_condition(self, first):
        if first and self.r.random() < 0.4:
            form = self.r.choice(["#ifdef", "#ifndef"])
            if self.r.random() < 0.6:
                name, defined = self.r.choice(self.cpp_constants)[0], True
            else:
                name, defined = "QN_%d" % self.r.randint(0, 9), False
            return "%s %s" % (form, name), defined == (form == "#ifdef")
        name, v = self.r.choice(self.cpp_constants)
        op = self.r.choice([">", "<", "==", "!=", ">=", "<="])
        c = self.r.choice([v, v + 1, v - 1, 0, 100])
        truth = {">": v > c, "<": v < c, "==": v == c, "!=": v != c, ">=": v >= c,
                 "<=": v <= c}[op]
        return "%s %s %s %d" % ("#if" if first else "#elif", name, op, c), truth

    def cpp_block(self):
        r = self.r.random()
        if r < 0.4:
            return self.conditional(cpp=True)
        d = self.mreg()
        name, words, nargs = self.r.choice(self.cpp_functions)
        if nargs == 1:
            return self.emit("%s(%s)" % (name, d), 4 * words)
        cname, v = self.r.choice(self.cpp_constants)
        if name == "QADD" and not -32768 <= v <= 32767:
            cname = "0"
        return self.emit("%s(%s, %s)" % (name, d, cname), 4 * words)


# Instructions of macro bodies and skipped text: %(d)s, %(s)s and %(i)s are
# the destination, the source and an immediate of -32768..32767.
ARITH = [
    "addiu %(d)s, %(s)s, %(i)s",
    "ori %(d)s, %(d)s, (%(i)s)&0xffff",
    "andi %(d)s, %(s)s, (%(i)s)&0xff",
    "xori %(d)s, %(d)s, (%(i)s)&0x7fff",
    "sll %(d)s, %(s)s, (%(i)s)&31",
    "slti %(d)s, %(s)s, %(i)s",
    "addu %(d)s, %(d)s, %(s)s",
    "lui %(d)s, (%(i)s)&0xffff",
    "lw %(d)s, (%(i)s)&0x7ffc(%(s)s)",
]
BSS_NAMES = {".bss", ".bss.big"}
