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

        .include "isviewer_gnu.inc"     # cart_header, print, print_hex

# debug_hex: print_hex in the debug build; nothing at all in the release
# build, not even the text.
        .macro  debug_hex text, reg
        .ifdef  DEBUG
        print_hex "\text", \reg
        .endif
        .endm

        .text

        .ifdef  DEBUG
        cart_header "QUILLON DEBUG GNU D"
        .else
        cart_header "QUILLON DEBUG GNU"
        .endif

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

        isv_routines

        .org    TEXT_SIZE

        .rdata
        .org    IMAGE_SIZE - TEXT_SIZE
