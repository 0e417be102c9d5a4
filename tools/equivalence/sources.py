"""The inputs the equivalence record runs quillon on, gathered from the tree.

Every function returns a list of runs.Case, made the same way on every
call (fixed seeds), so that two records can be compared case by case.
"""

import os
import random
import shlex
import subprocess
import sys
import tempfile

from runs import Case

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
PIECE_DELIMITER = b"\n%%%%\n"
PIECE_NAMES = ["main.asm", "a.inc", "b.inc", "d.bin"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def listed(directory):
    """The regular files of a folder, sorted by name."""
    return sorted(n for n in os.listdir(directory) if os.path.isfile(os.path.join(directory, n)))


# --- the hand-written case list ---------------------------------------------

def parse_case_list(text):
    """Reads the case list: '== NAME' starts a case, '$ ARGS' gives its
    arguments (shell words), '--- FILE' starts a file that runs to the next
    marker line, '--- DIR/' makes an empty folder. A file's text ends with
    the newline before the next marker; '--- FILE -n' leaves that newline off."""
    cases = []
    name, args, files, current, no_newline = None, [], {}, None, False

    def finish_file():
        if current is not None:
            data = "\n".join(body)
            files[current] = (data if no_newline else data + "\n").encode()

    body = []
    for line in text.split("\n"):
        is_args = line == "$" or line.startswith("$ ")
        if line.startswith("== ") or line.startswith("--- ") or is_args:
            finish_file()
            current = None
            if line.startswith("== "):
                if name is not None:
                    cases.append(Case("list/" + name, args, files))
                name, args, files = line[3:].strip(), [], {}
            elif is_args:
                args = shlex.split(line[1:])
            else:
                words = line[4:].split()
                no_newline = len(words) > 1 and words[1] == "-n"
                if words[0].endswith("/"):
                    files[words[0]] = b""
                else:
                    current, body = words[0], []
        elif current is not None:
            body.append(line)
        elif line.strip() and not line.startswith("#"):
            raise ValueError("case list: text outside a file: %r" % line)
    finish_file()
    if name is not None:
        cases.append(Case("list/" + name, args, files))
    return cases


def listed_cases(path=None):
    """The hand-written cases of cases.txt."""
    path = path or os.path.join(os.path.dirname(__file__), "cases.txt")
    return parse_case_list(read(path).decode())


# --- the whole-run fuzz corpus ------------------------------------------------

def requested_arguments(main):
    """The source name, image name and options that the first line of a
    whole-run corpus file asks for (a comment naming them)."""
    source, image, options = "main.asm", "rom.v64", []
    if not main.startswith(b";"):
        return source, image, options
    line = main.split(b"\n", 1)[0]
    if b"--checksum" in line:
        options.append("--checksum")
    for word, option, name in ((b"--listing", "--listing", "listing.txt"),
                               (b"--symbols", "--symbols", "symbols.txt"),
                               (b"--depfile", "--depfile", "deps.d")):
        if word in line:
            options += [option, name]
    for word, name in ((b"as:~0", "~0.tmp"), (b"as:~1", "~1.tmp"), (b"as:rom", "rom.v64")):
        if word in line:
            source = name
    for word, name in ((b"to:main", "main.asm"), (b"to:~0", "~0.tmp"), (b"to:~1", "~1.tmp"),
                       (b"to:a", "a.inc"), (b"to:d", "d.bin")):
        if word in line:
            image = name
    return source, image, options


def laid_names(main, source):
    """The names the pieces are laid out under: inc:~0/inc:~1 and
    bin:~0/bin:~1 on the first line name the first include file and the
    data file ~0.tmp or ~1.tmp, unless an earlier piece has that name."""
    names = {"main.asm": source, "a.inc": "a.inc", "b.inc": "b.inc", "d.bin": "d.bin"}
    line = main.split(b"\n", 1)[0] if main.startswith(b";") else b""
    for piece_name, prefix in (("a.inc", b"inc:"), ("d.bin", b"bin:")):
        for word, name in ((prefix + b"~0", "~0.tmp"), (prefix + b"~1", "~1.tmp")):
            if word in line and name not in (source, names["a.inc"]):
                names[piece_name] = name
    return names


def whole_run_case(name, data, extra_options=()):
    """A case from a whole-run corpus input: the main source, then up to
    three further files (a.inc, b.inc, d.bin), each after a '%%%%' line."""
    pieces = data.split(PIECE_DELIMITER, len(PIECE_NAMES) - 1)
    source, image, options = requested_arguments(pieces[0])
    names = laid_names(pieces[0], source)
    files = {}
    for piece_name, piece in zip(PIECE_NAMES, pieces):
        files[names[piece_name]] = piece
    return Case(name, list(options) + list(extra_options) + [source, image], files)


def assemble_corpus_cases():
    """Every file of fuzz/corpus/assemble, run as the whole-run target lays it out."""
    directory = os.path.join(CORPUS, "assemble")
    return [whole_run_case("assemble/" + n, read(os.path.join(directory, n)))
            for n in listed(directory)]


EVERY_OUTPUT = ["--listing", "listing.txt", "--symbols", "symbols.txt", "--depfile", "deps.d"]


def scanner_corpus_cases():
    """The scanner corpus: each file is a program, run alone and with every listing."""
    directory = os.path.join(CORPUS, "scanner")
    cases = []
    for n in listed(directory):
        data = read(os.path.join(directory, n))
        cases.append(Case("scanner/" + n, ["main.asm", "out.bin"], {"main.asm": data}))
        cases.append(Case("scanner/" + n + "+outputs", EVERY_OUTPUT + ["main.asm", "out.bin"],
                          {"main.asm": data}))
    return cases


# --- the expression, operand and symbol seeds, wrapped into programs ---------

SEPARATORS = b" \t,\r\n\0"


def token_seed(data):
    """Splits an expression or operand seed as their fuzz targets do: an
    optional '!' (a division by zero already seen), the text, then names."""
    sticky = data.startswith(b"!")
    if sticky:
        data = data[1:]
    if data.startswith(b'"'):
        end = data.find(b'"', 1)
        text = data[:end + 1] if end > 0 else data
    else:
        end = len(data)
        for i, c in enumerate(data):
            if c in SEPARATORS:
                end = i
                break
        text = data[:end]
    names = [w for w in data[len(text):].replace(b"\0", b" ").replace(b",", b" ").split()][:16]
    return sticky, text, names


def name_definitions(names):
    """Source lines that define the seed's names: constants and labels in turn."""
    lines = []
    for n, name in enumerate(names):
        if n % 2 == 0:
            lines.append(b"%s equ %d" % (name, 3 + n))
        else:
            lines.append(b"%s:" % name)
            lines.append(b" nop")
    return lines


# How an expression seed is used: as data, as an immediate, as a constant.
EXPRESSION_USES = [
    (b"word", b".word %s"),
    (b"addi", b" addi r1,r2,%s"),
    (b"equ", b"seed_value equ %s\n .word seed_value"),
]

# How an operand seed is used: once as each kind of operand.
OPERAND_USES = [
    (b"register", b" jr %s"),
    (b"signed", b" addiu r1,r2,%s"),
    (b"unsigned", b" ori r1,r2,%s"),
    (b"shift", b" sll r1,r2,%s"),
    (b"memory", b" lw r1,%s"),
    (b"jump", b" j %s"),
    (b"branch", b" beq r1,r2,%s"),
    (b"code", b" syscall %s"),
    (b"data", b" .hword %s"),
]


def wrapped_program(sticky, text, names, use):
    """A small program that defines names, then uses text as the use says."""
    lines = [b" .org $1000"]
    if sticky:
        lines.append(b" .word 1/0")
    lines += name_definitions(names)
    lines.append(use % text)
    lines.append(b" .align4")
    lines.append(b"end: nop")
    return b"\n".join(lines) + b"\n"


def token_seed_cases(folder, uses):
    directory = os.path.join(CORPUS, folder)
    cases = []
    for n in listed(directory):
        sticky, text, names = token_seed(read(os.path.join(directory, n)))
        for use_name, use in uses:
            program = wrapped_program(sticky, text, names, use)
            cases.append(Case("%s/%s/%s" % (folder, n, use_name.decode()),
                              ["main.asm", "out.bin"], {"main.asm": program}))
    return cases


def symbol_seed_program(data):
    """A program from a symbol-table seed: 'L' lines become labels, 'C'
    lines constants, 'Q' lines uses of a name."""
    lines = []
    for step, line in enumerate(data.split(b"\n")):
        op, rest = line[:1], line[1:].split(b"\0")[0]
        if op == b"L":
            lines += [rest, b" nop"]
        elif op == b"C":
            lines.append(b"%s equ %d" % (rest, step))
        elif op == b"Q":
            lines.append(b" .word %s" % rest)
    return b"\n".join(lines) + b"\n"


def symbol_seed_cases():
    directory = os.path.join(CORPUS, "symbols")
    return [Case("symbols/" + n, ["--symbols", "symbols.txt", "main.asm", "out.bin"],
                 {"main.asm": symbol_seed_program(read(os.path.join(directory, n)))})
            for n in listed(directory)]


# --- the examples ---------------------------------------------------------------

def example_cases():
    """Each example program with every other example file beside it, alone and
    with every listing. The examples in GNU syntax (.s), which GNU binutils
    build, and the files only they read (a "_gnu" in the name) are left out,
    so that adding one changes no case."""
    directory = os.path.join(ROOT, "examples")
    files = {n: read(os.path.join(directory, n)) for n in listed(directory)
             if not n.endswith(".s") and "_gnu" not in n}
    cases = []
    for n in sorted(files):
        if n.endswith(".asm"):
            cases.append(Case("examples/" + n, [n, "out.v64"], files))
            cases.append(Case("examples/" + n + "+outputs", EVERY_OUTPUT + [n, "out.v64"], files))
    return cases


# --- the differential generator's programs ----------------------------------

def load_generator():
    """The random-program generator of tests/differential, as a module."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "differential"))
    import gen
    return gen


def generated_program(seed, count):
    """The quillon program the generator writes for seed and count."""
    gen = load_generator()
    g = gen.Gen(seed, count)
    g.run()
    with tempfile.TemporaryDirectory() as d:
        g.write(d)
        return read(os.path.join(d, "quillon.asm"))


def generator_cases(seeds=500):
    """The generator's programs for seeds 1..seeds; every fifth with every listing."""
    cases = []
    for seed in range(1, seeds + 1):
        count = random.Random(seed).randint(20, 400)
        files = {"quillon.asm": generated_program(seed, count)}
        options = EVERY_OUTPUT if seed % 5 == 0 else []
        cases.append(Case("generated/%04d" % seed, options + ["quillon.asm", "quillon.bin"],
                          files))
    return cases


# --- the benchmark workloads ------------------------------------------------------

def workload_files(lines, seed=1):
    """The files of a benchmark workload of the given size (quillon's language only)."""
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_workload.py"),
                        "--seed", str(seed), "--lines", str(lines), "--no-gnu", d],
                       check=True, stdout=subprocess.DEVNULL)
        files = {}
        for root, _, names in os.walk(d):
            for n in names:
                path = os.path.join(root, n)
                files[os.path.relpath(path, d)] = read(path)
        return files


def workload_cases(sizes=(10000, 100000, 1000000)):
    """The benchmark workloads: each size plain, the smallest with every listing too."""
    cases = []
    for lines in sizes:
        files = workload_files(lines)
        main = "main.asm"
        label = "workload/%dk" % (lines // 1000)
        cases.append(Case(label, [main, "out.v64"], files))
        if lines == min(sizes):
            cases.append(Case(label + "+outputs", EVERY_OUTPUT + ["--checksum", main, "out.v64"],
                              files))
    return cases


GROUPS = {
    "list": listed_cases,
    "assemble": assemble_corpus_cases,
    "scanner": scanner_corpus_cases,
    "expression": lambda: token_seed_cases("expression", EXPRESSION_USES),
    "operand": lambda: token_seed_cases("operand", OPERAND_USES),
    "symbols": symbol_seed_cases,
    "examples": example_cases,
    "generated": generator_cases,
    "workload": workload_cases,
}
