#!/usr/bin/env python3
"""The macro-heavy GNU-syntax workload of bench/gnu_syntax.py.

    gen_macro_workload.py LINES DIR [--seed S]

writes DIR/macros.s, a program of about LINES lines for `mips-linux-gnu-as
-march=vr4300 -EB -mabi=o64` that is mostly uses of a few assembler macros
(parameters with defaults, \\@ labels of a countdown loop, conditionals
inside macros, .rept and .irp in macro bodies), with a .rept block of a
counter symbol or an .irp block every few dozen lines, and DIR/flat.s, the
same program with every macro, repetition and conditional written out: GNU
gives both the same image, which proves the expansion, and quillon's image
of macros.s must be that image too.
"""

import argparse
import os
import random

DEFINITIONS = """\t.set noreorder
\t.text
\t.macro addk rd, rs, k=1
\taddiu \\rd, \\rs, \\k
\t.endm
\t.macro countdown rd, n=3
\taddiu \\rd, $0, \\n
.Lloop\\@:
\taddiu \\rd, \\rd, -1
\tbnez \\rd, .Lloop\\@
\tnop
\t.endm
\t.macro pick rd, v, mode=0
\t.if \\mode == 0
\taddiu \\rd, $0, \\v
\t.elseif \\mode == 1
\tori \\rd, $0, \\v
\t.else
\tlui \\rd, \\v
\tori \\rd, \\rd, \\v
\t.endif
\t.endm
\t.macro step rd, n
\t.rept \\n
\taddiu \\rd, \\rd, 1
\t.endr
\t.endm
\t.macro clear rd, rs
\t.irp r, \\rd, \\rs
\tor \\r, $0, $0
\t.endr
\t.endm
\t.macro pair rd, rs, k
\taddk \\rd, \\rs, \\k
\t.ifnb \\k
\tsll \\rd, \\rd, 2
\t.endif
\t.endm
"""
REGS = ["$t%d" % i for i in range(8)] + ["$s%d" % i for i in range(8)] + ["$v0", "$v1",
                                                                          "$a0", "$a1"]


class MacroWorkload:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.src = DEFINITIONS.rstrip("\n").split("\n")
        self.flat = ["\t.set noreorder", "\t.text"]
        self.loops = 0
        self.counters = 0
        self.words = 0

    def out(self, use, expansion):
        self.src.append(use)
        self.flat.extend(expansion)
        self.words += sum(1 for line in expansion if not line.endswith(":"))

    def use(self):
        r = self.r.random()
        d, s = self.r.choice(REGS), self.r.choice(REGS)
        if r < 0.25:
            k = self.r.randint(-32768, 32767)
            if self.r.random() < 0.3:
                return self.out("\taddk %s, %s" % (d, s), ["\taddiu %s, %s, 1" % (d, s)])
            return self.out("\taddk %s, %s, %d" % (d, s, k), ["\taddiu %s, %s, %d" % (d, s, k)])
        if r < 0.4:
            n = self.r.randint(1, 9)
            self.loops += 1
            label = ".Lflat%d" % self.loops
            body = ["\taddiu %s, $0, %d" % (d, n), label + ":", "\taddiu %s, %s, -1" % (d, d),
                    "\tbnez %s, %s" % (d, label), "\tnop"]
            if self.r.random() < 0.3:
                body[0] = "\taddiu %s, $0, 3" % d
                return self.out("\tcountdown %s" % d, body)
            return self.out("\tcountdown %s, %d" % (d, n), body)
        if r < 0.6:
            v = self.r.randint(0, 32767)
            mode = self.r.randint(0, 2)
            body = [["\taddiu %s, $0, %d" % (d, v)], ["\tori %s, $0, %d" % (d, v)],
                    ["\tlui %s, %d" % (d, v), "\tori %s, %s, %d" % (d, d, v)]][mode]
            if mode == 0 and self.r.random() < 0.5:
                return self.out("\tpick %s, %d" % (d, v), body)
            return self.out("\tpick %s, %d, %d" % (d, v, mode), body)
        if r < 0.7:
            n = self.r.randint(0, 4)
            return self.out("\tstep %s, %d" % (d, n), ["\taddiu %s, %s, 1" % (d, d)] * n)
        if r < 0.8:
            return self.out("\tclear %s, %s" % (d, s), ["\tor %s, $0, $0" % x for x in (d, s)])
        k = self.r.randint(-1000, 1000)
        if self.r.random() < 0.3:
            return self.out("\tpair %s, %s" % (d, s), ["\taddiu %s, %s, 1" % (d, s)])
        return self.out("\tpair %s, %s, %d" % (d, s, k),
                        ["\taddiu %s, %s, %d" % (d, s, k), "\tsll %s, %s, 2" % (d, d)])

    def block(self):
        """A .rept of a counter symbol, or an .irp over registers."""
        if self.r.random() < 0.5:
            name = "c%d" % self.counters
            self.counters += 1
            start, n = self.r.randint(-100, 100), self.r.randint(1, 6)
            d = self.r.choice(REGS)
            self.src += ["%s = %d" % (name, start), "\t.rept %d" % n,
                         "\taddiu %s, %s, %s" % (d, d, name), "\t%s = %s + 1" % (name, name),
                         "\t.endr"]
            self.flat += ["\taddiu %s, %s, %d" % (d, d, start + i) for i in range(n)]
            self.words += n
            return
        regs = self.r.sample(REGS, self.r.randint(2, 5))
        self.src += ["\t.irp r, " + ", ".join(regs), "\taddu \\r, \\r, $t9", "\t.endr"]
        self.flat += ["\taddu %s, %s, $t9" % (x, x) for x in regs]
        self.words += len(regs)

    def run(self, lines):
        while len(self.src) < lines - 1:
            if self.r.random() < 0.03:
                self.block()
            else:
                self.use()
        self.src.append("\tnop")
        self.flat.append("\tnop")
        self.words += 1


def generate(cwd, lines, seed):
    """Writes macros.s and flat.s into cwd: {"lines": ..., "body_bytes": ...}."""
    os.makedirs(cwd, exist_ok=True)
    w = MacroWorkload(seed)
    w.run(lines)
    for name, text in (("macros.s", w.src), ("flat.s", w.flat)):
        with open(os.path.join(cwd, name), "w") as f:
            f.write("\n".join(text) + "\n")
    return {"lines": len(w.src), "body_bytes": 4 * w.words}


def main():
    ap = argparse.ArgumentParser(description="the macro-heavy GNU-syntax workload")
    ap.add_argument("lines", type=int)
    ap.add_argument("dir")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    stats = generate(args.dir, args.lines, args.seed)
    print("%d lines, %d bytes of code" % (stats["lines"], stats["body_bytes"]))


if __name__ == "__main__":
    main()
