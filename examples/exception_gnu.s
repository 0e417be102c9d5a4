# exception_gnu.s: an exception handler that saves and restores every
# general register, installed at the general exception vector, and a
# program that raises a syscall and a trap and prints what the handler saw.
#
# Built as examples/hello_gnu.s is built, .text at 0xA4000000 (the header
# first, the code from 0xA4000040, where the boot path runs it):
#
#   quillon --syntax gnu --origin 0xA4000000 exception_gnu.s exception_gnu.z64
#
# With Status.BEV clear an exception jumps to 0x80000180 in RDRAM. The
# program copies four words there that jump on to `handler`. The handler
# saves the registers in FRAME, notes the cause, the address of the
# instruction (EPC) and the code written in it, fills every register with
# garbage, restores them all and returns past the instruction.

        .set    noreorder

        .equ    TEXT_SIZE, 0xE00        # .text's share of the 4096 bytes
        .equ    IMAGE_SIZE, 0x1000

        .equ    VECTOR, 0xA0000180      # the general exception vector, uncached
        .equ    FRAME, 0xA0110000       # the saved registers, 8 bytes each
        .equ    SEEN, 0xA0110100        # what the handler saw:
        .equ    SEEN_CODE, 0            #   the exception code of Cause
        .equ    SEEN_EPC, 4             #   the instruction's address
        .equ    SEEN_FIELD, 8           #   the code written in the instruction

        .include "isviewer_gnu.inc"

# The handler keeps every register but $zero, which is always 0, and $k0
# and $k1, which are its own. Each macro runs through them with .irp; they
# use $at, so they stand under .set noat.
#
# each_reg: `op $r, 8*r(base)` for every kept register r; with sd it saves
# them all in the frame at base, with ld it restores them.
        .macro  each_reg op, base
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,29,30,31
        \op     $\r, 8*\r(\base)
        .endr
        .endm

# Sets every kept register to `value`, or to its number times 0x01010101
# when no value is given.
        .macro  fill_regs value
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,29,30,31
        .ifb    \value
        li      $\r, 0x01010101 * \r
        .else
        li      $\r, \value
        .endif
        .endr
        .endm

# Counts in `count` ($k0 or $k1) the kept registers that no longer hold
# what fill_regs put there; `scratch` is the other one.
        .macro  count_changed count, scratch
        move    \count, $zero
        .irp    r, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,28,29,30,31
        li      \scratch, 0x01010101 * \r
        xor     \scratch, \scratch, $\r
        sltu    \scratch, $zero, \scratch
        addu    \count, \count, \scratch
        .endr
        .endm

# raise: runs the instruction with every register set, counts the
# registers that changed, and reports it under its own text.
        .macro  raise insn
        .rdata
raise_text\@:
        .asciz  "\insn"
        .text
        .set    noat
        fill_regs
raise_at\@:
        \insn
        count_changed $k0, $k1
        .set    at
        move    $s0, $k0
        la      $a0, raise_text\@
        la      $a1, raise_at\@        # where EPC must point
        jal     report
        nop
        .endm

        .text

        cart_header "QUILLON EXCEPT GNU"

# --- The program. ----------------------------------------------------------
start:  jal     isv_start
        nop
        # Kernel mode, interrupts off, exceptions to the vector in RDRAM:
        # clear BEV (bit 22), ERL, EXL, IE and the mode bits.
        mfc0    $t0, $12            # Status
        li      $t1, ~0x0040001F
        and     $t0, $t0, $t1
        mtc0    $t0, $12

        # Install the jump to the handler at the vector and drop any stale
        # copy of that line from the instruction cache.
        la      $t0, trampoline
        li      $t1, VECTOR
        li      $t2, 4                  # words to copy
1:      lw      $t3, 0($t0)
        sw      $t3, 0($t1)
        addiu   $t0, $t0, 4
        addiu   $t2, $t2, -1
        bnez    $t2, 1b
        addiu   $t1, $t1, 4             # delay slot
        li      $t0, 0x80000000
        cache   0x10, 0x180($t0)        # hit invalidate, instruction cache
        print   "handler installed at 0x80000180"

        # A syscall and a trap that is always taken, each with every
        # register set; the handler must give them back.
        raise   "syscall 0x123"
        raise   "teq $zero, $zero, 7"

2:      b       2b                      # nothing more to do
        nop

# report: prints the name at $a0, then what the handler saw: the exception
# code, the instruction's code, whether EPC was $a1, and the count in $s0 of
# registers that changed. Changes $s1-$s4 besides what printing changes.
report: move    $s1, $ra
        move    $s2, $a1
        jal     put_str
        nop
        jal     put_line
        nop
        li      $s3, SEEN
        lw      $s4, SEEN_CODE($s3)
        print_hex "  exception code ", $s4
        lw      $s4, SEEN_FIELD($s3)
        print_hex "  code in the instruction ", $s4
        lw      $t0, SEEN_EPC($s3)
        bne     $t0, $s2, 3f
        nop
        print   "  EPC ok"
        b       4f
        nop
3:      print   "  EPC WRONG"
4:      print_hex "  registers changed ", $s0
        jr      $s1
        nop

# --- The exception handler. ------------------------------------------------
# trampoline: the four words copied to the vector.
trampoline:
        lui     $k0, %hi(handler)
        addiu   $k0, $k0, %lo(handler)
        jr      $k0
        nop

        .set    noat
handler:
        li      $k0, FRAME
        each_reg sd, $k0
        mfc0    $t0, $13            # Cause
        mfc0    $t1, $14            # EPC
        li      $t2, SEEN
        srl     $t3, $t0, 2
        andi    $t3, $t3, 31            # the exception code, Cause bits 6..2
        sw      $t3, SEEN_CODE($t2)
        sw      $t1, SEEN_EPC($t2)
        lw      $t4, 0($t1)             # the instruction
        srl     $t5, $t4, 6             # a syscall's code: bits 25..6
        li      $t6, 0xFFFFF
        li      $t7, 13                 # a trap's: bits 15..6
        bne     $t3, $t7, 4f
        and     $t5, $t5, $t6           # delay slot
        andi    $t5, $t5, 0x3FF
4:      sw      $t5, SEEN_FIELD($t2)
        addiu   $t1, $t1, 4             # return past the instruction
        mtc0    $t1, $14
        fill_regs 0xDEADBEEF            # so that a register not restored shows
        li      $k0, FRAME
        each_reg ld, $k0
        eret
        .set    at

        isv_routines

        .org    TEXT_SIZE

# --- Data: the texts the macros put in .rdata. ------------------------------
        .rdata
        .org    IMAGE_SIZE - TEXT_SIZE
