"""Large repetitive sources for the benchmarks of single concerns.

    memory_program(path, megabytes)     bench/memory.sh: one source of about
                                        megabytes MB
    pass1_program(directory, megabytes) bench/pass1.py: a main source and 56
                                        include files that expand into one
                                        text of at least megabytes MiB
"""

import os

# ---- the peak-memory benchmark ----------------------------------------------

MEMORY_LABELS = 100

MEMORY_HEAD = [
    "; generated for the peak-memory benchmark",
    ".v64header",
    '.romname "MEMORY BENCH"',
    ".romid \"MB\"",
    "",
    "BASE_LO  equ $0400",
    "COUNT    equ 64",
    "MASK     equ $00FF",
    "STRIDE   equ COUNT*4",
    "",
    ".org $1000",
]

# Instructions of the common formats with branches, jumps and memory
# operands, data of every width, strings, alignment, comments and blank
# lines. Every chunk starts again at $1000, so the labels of the head stay
# within reach of the branches of every chunk.
MEMORY_CHUNK = """
        .org $1000              ; every chunk is laid at the same addresses
        lui   r8, $8000         ; base of the work area
        ori   r8, r8, BASE_LO
        addiu r9, r0, COUNT
        lw    r10, 0(r8)
        lw    r11, 4(r8)
        addu  r12, r10, r11
        slt   r13, r12, r10
        sll   r14, r12, 2
        sw    r14, 8(r8)
        andi  r15, r14, MASK
        sb    r15, 12(r8)
        lb    r16, 13(r8)
        mult  r16, r9
        mflo  r17
        addiu r9, r9, -1
        bne   r9, r0, l{a}
        nop
        beq   r17, r0, l{b}
        nop
        jal   l{c}
        nop
        jr    r31
        nop
        .word $DEADBEEF, l{a}, STRIDE
        .hword $1234, MASK
        .byte "text", 0, 1, 2
        .align4
        .block 16 $FF
"""


def memory_program(path, megabytes):
    """Writes the head and as many chunks as reach megabytes * 10^6 bytes."""
    head = MEMORY_HEAD + ["l%d:  addiu r1, r1, %d" % (j, j) for j in range(MEMORY_LABELS)]
    target = megabytes * 1000 * 1000
    with open(path, "w") as out:
        text = "\n".join(head) + "\n"
        out.write(text)
        written = len(text)
        i = 0
        while written < target:
            chunk = MEMORY_CHUNK.format(a=i % MEMORY_LABELS, b=(i * 7) % MEMORY_LABELS,
                                        c=(i * 13) % MEMORY_LABELS)
            out.write(chunk)
            written += len(chunk)
            i += 1


# ---- the pass-1 benchmark -----------------------------------------------------

OUTER_FILES = 8
INNER_PER_OUTER = 6  # 8 + 8 * 6 = 56 include files, all the markers there are

# One block of ordinary source lines: labels, instructions, data, comments.
PASS1_BLOCK = (
    "loop{n}:  addiu r8, r8, -1      ; count down\n"
    "         lw    r9, 4(r29)\n"
    "         bne   r8, r0, loop{n}\n"
    "         nop\n"
    "         .word $1234, 5, 6\n"
    "         .byte \"text\", 0\n"
    "; a comment line with .include \"not.inc\" in it\n"
)


def pass1_body(tag, size):
    """Source lines of about size bytes, labels unique by tag."""
    parts = []
    total = 0
    n = 0
    while total < size:
        text = PASS1_BLOCK.format(n=f"{tag}_{n}")
        parts.append(text)
        total += len(text)
        n += 1
    return "".join(parts)


def pass1_program(directory, megabytes):
    """Writes main.asm and the include files into directory."""
    share = megabytes * 1024 * 1024 // (OUTER_FILES * (INNER_PER_OUTER + 1)) + 1
    main_lines = []
    for o in range(OUTER_FILES):
        outer = []
        for i in range(INNER_PER_OUTER):
            name = f"inc{o}_{i}.inc"
            with open(os.path.join(directory, name), "w") as f:
                f.write(pass1_body(f"i{o}_{i}", share))
            # Half of the inner files stand mid-text, so the rest after them is large.
            outer.append(pass1_body(f"o{o}_{i}", share // INNER_PER_OUTER))
            outer.append(f"        .include \"{name}\"\n")
        with open(os.path.join(directory, f"outer{o}.inc"), "w") as f:
            f.write("".join(outer))
        main_lines.append(f"start{o}: .include \"outer{o}.inc\"\n")
        main_lines.append(pass1_body(f"m{o}", 4096))
    with open(os.path.join(directory, "main.asm"), "w") as f:
        f.write("".join(main_lines))
