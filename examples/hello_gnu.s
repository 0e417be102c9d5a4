# hello_gnu.s: a whole cartridge image in GNU syntax. It prints a greeting,
# the sum of 1..100 in hex and the results of a few checks of what the li
# and la macros build through the IS-Viewer port, then waits forever.
#
# Built with GNU binutils for MIPS in examples/, where the isviewer_gnu.inc
# it includes stands (tests/differential/gnu-sections.ld is the section
# script, docs/gnu-sections.md the layout it gives):
#
#   mips-linux-gnu-as -march=vr4300 -EB -mabi=o64 --fatal-warnings \
#       -o hello_gnu.o hello_gnu.s
#   mips-linux-gnu-ld -T gnu-sections.ld -Ttext=0xA4000000 --fatal-warnings \
#       -o hello_gnu.elf hello_gnu.o
#   mips-linux-gnu-objcopy -O binary hello_gnu.elf hello_gnu.z64
#   mupen64plus --gfx dummy --audio dummy --input dummy --rsp dummy \
#               --emumode 0 --nospeedlimit --noosd hello_gnu.z64
#
# The console's boot path copies the image's bytes 0x40..0xFFF (the 4032
# bytes after the 64-byte header) to the signal processor's data memory and
# jumps to their first byte at 0xA4000040 (hello_isviewer.asm tells more).
# So .text starts at 0xA4000000: its first 64 bytes are the header, which
# the program writes itself as data, the code follows at 0xA4000040, and
# every label has the address it runs at. The image is exactly 4096 bytes,
# the least the emulator opens: .text fills the first TEXT_SIZE bytes and
# .rdata, which the section script places right after it, the rest (GNU as
# stops with "attempt to move .org backwards" if either outgrows its share).

        .set    noreorder       # every delay slot is written out by hand

        .equ    TEXT_SIZE, 0xE00        # .text's share of the 4096 bytes
        .equ    IMAGE_SIZE, 0x1000

        .include "isviewer_gnu.inc"     # the header, the printing

        .text

        cart_header "QUILLON HELLO GNU" # .v64header and .romname's 64 bytes

# --- The program. --------------------------------------------------------
start:  li      $sp, 0xA0200000         # a stack in RDRAM: one lui
        jal     isv_start
        move    $s0, $zero              # delay slot: no failures yet

        print   "hello from GNU syntax" # la: lui + addiu of %hi and %lo

        # The sum of 1..100, counted down in a loop.
        li      $t0, 100                # addiu $t0, $zero, 100
        move    $s1, $zero
1:      addu    $s1, $s1, $t0
        addiu   $t0, $t0, -1
        bgtz    $t0, 1b
        nop
        print_hex "sum 1..100 = ", $s1

        # li in its three sizes, each against the value built another way.
        li      $a1, 0x12345678         # lui + ori
        lui     $t0, %hi(word_12345678) # the word itself, by %hi and %lo
        lw      $a2, %lo(word_12345678)($t0)
        la      $a0, li_long_text
        jal     check
        nop
        li      $a1, -32768             # addiu $a1, $zero, -32768
        lw      $a2, word_m32768        # the lw macro: lui + lw
        la      $a0, li_negative_text
        jal     check
        nop
        li      $a1, 0x8000             # ori $a1, $zero, 0x8000
        li      $a2, 1
        sll     $a2, $a2, 15
        la      $a0, li_unsigned_text
        jal     check
        nop
        # la against the address the linker wrote into a word.
        la      $a1, table
        lw      $a2, table_address
        la      $a0, la_text
        jal     check
        nop

        # The verdict.
        bnez    $s0, 1f
        nop
        print   "all checks passed"
        b       2f
        nop
1:      print_hex "FAILED: ", $s0       # the count
2:      b       2b                      # nothing more to do
        nop

# check: appends the name at $a0 and " ok" when $a1 equals $a2, else
# " FAILED" and counts the failure in $s0; then sends the line.
check:  addiu   $sp, $sp, -8
        sw      $ra, 0($sp)             # the calls below change $ra
        jal     put_str
        nop
        la      $a0, ok_text
        beq     $a1, $a2, 1f
        nop
        addiu   $s0, $s0, 1
        la      $a0, bad_text
1:      jal     put_str
        nop
        jal     put_line
        nop
        lw      $ra, 0($sp)
        jr      $ra
        addiu   $sp, $sp, 8             # delay slot: runs before the return

        isv_routines

        .org    TEXT_SIZE               # .text ends here

# --- Data, after .text in the image. -------------------------------------
        .rdata
li_long_text:     .asciz "li 0x12345678"
li_negative_text: .asciz "li -32768"
li_unsigned_text: .asciz "li 0x8000"
la_text:          .asciz "la table"
ok_text:          .asciz " ok"
bad_text:         .asciz " FAILED"

        .align  2                       # the words on a four-byte boundary
word_12345678:  .word 0x12345678
word_m32768:    .word -32768
table_address:  .word table
table:          .word 1, 2, 3, 4

        .org    IMAGE_SIZE - TEXT_SIZE  # the image ends at 4096 bytes
