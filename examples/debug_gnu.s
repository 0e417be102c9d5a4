# debug_gnu.s: one source, two builds. The release build prints a result;
# the debug build, chosen by defining DEBUG on the command line, also says
# so and prints every step on the way:
#
#   quillon --syntax gnu --origin 0xA4000000 debug_gnu.s release.z64
#   quillon --syntax gnu --origin 0xA4000000 --define DEBUG=1 debug_gnu.s debug.z64
#
# GNU as takes the same definition as --defsym DEBUG=1; the rest of the
# build is that of examples/hello_gnu.s.

        .set    noreorder

        .equ    TEXT_SIZE, 0xC00        # .text's share of the 4096 bytes
        .equ    IMAGE_SIZE, 0x1000
        .equ    COUNT, 8                # the squares of 1..COUNT are summed

# print: prints the text as a line of its own. The text goes to .rdata
# under a name of this expansion's own (\@ counts the expansions).
        .macro  print text
        .rdata
print_text\@:
        .asciz  "\text"
        .text
        la      $a0, print_text\@
        jal     put_str
        nop
        jal     put_line
        nop
        .endm

# print_hex: prints the text and the value of the register in hex. The
# register must not be $a0, $t0-$t9 or $ra, which the printing changes.
        .macro  print_hex text, reg
        .rdata
print_text\@:
        .asciz  "\text"
        .text
        la      $a0, print_text\@
        jal     put_str
        nop
        jal     put_hex
        move    $a0, \reg               # delay slot
        jal     put_line
        nop
        .endm

# debug_hex: print_hex in the debug build; nothing at all in the release
# build, not even the text.
        .macro  debug_hex text, reg
        .ifdef  DEBUG
        print_hex "\text", \reg
        .endif
        .endm

        .text

# --- The cartridge header. ------------------------------------------------
        .word   0x80371240              # format word: the image is big-endian
        .word   0x0000000F              # clock rate
        .word   0x80000400              # boot address
        .word   0x00001443              # release
        .word   0xFFFFFFFF, 0xFFFFFFFF  # checksums, not computed
        .word   0, 0
        .ifdef  DEBUG                   # the name at 0x20, 20 bytes at most
        .ascii  "QUILLON DEBUG GNU D"
        .else
        .ascii  "QUILLON DEBUG GNU"
        .endif
        .org    0x40

# --- The program. ----------------------------------------------------------
start:  jal     isv_start
        nop
        .ifdef  DEBUG
        print   "debug build"
        .else
        print   "release build"
        .endif

        # The sum of the squares of 1..COUNT.
        li      $s0, 1                  # n
        move    $s1, $zero              # the sum so far
1:      multu   $s0, $s0
        mflo    $s2                     # n * n
        addu    $s1, $s1, $s2
        debug_hex "  square ", $s2
        debug_hex "  sum so far ", $s1
        sltiu   $t0, $s0, COUNT
        bnez    $t0, 1b
        addiu   $s0, $s0, 1             # delay slot
        print_hex "sum of squares 1..8 = ", $s1
        print   "done"
2:      b       2b                      # nothing more to do
        nop

        .include "isviewer_gnu.inc"

        .org    TEXT_SIZE

        .rdata
        .org    IMAGE_SIZE - TEXT_SIZE
