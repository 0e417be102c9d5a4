# syntax:gnu
        .set    noreorder       # every delay slot is written out by hand

        .equ    TEXT_SIZE, 0xE00        # .text's share of the 4096 bytes
        .equ    IMAGE_SIZE, 0x1000

        .equ    LINE, 0xA0100000        # the line being built, in RDRAM
        .equ    LINE_TEXT, 16           # its characters, after the length word
        .equ    ISV, 0xB3FF0000         # the IS-Viewer port
        .equ    ISV_LENGTH, 0x14        # write the byte count here to print
        .equ    ISV_TEXT, 0x20          # the text buffer

        .text

# --- The cartridge header: the 64 bytes quillon's .v64header and
# .romname "QUILLON HELLO GNU" write. ------------------------------------
        .word   0x80371240              # format word: the image is big-endian
        .word   0x0000000F              # clock rate
        .word   0x80000400              # boot address
        .word   0x00001443              # release
        .word   0xFFFFFFFF, 0xFFFFFFFF  # checksums, not computed
        .word   0, 0
        .ascii  "QUILLON HELLO GNU"     # the name at 0x20, 20 bytes at most
        .org    0x40                    # zeros up to the code

# --- The program. --------------------------------------------------------
start:  li      $sp, 0xA0200000         # a stack in RDRAM: one lui
        jal     isv_start
        move    $s0, $zero              # delay slot: no failures yet

        la      $a0, greeting           # lui + addiu of %hi and %lo
        jal     put_str
        nop
        jal     put_line
        nop

        # The sum of 1..100, counted down in a loop.
        li      $t0, 100                # addiu $t0, $zero, 100
        move    $s1, $zero
1:      addu    $s1, $s1, $t0
        addiu   $t0, $t0, -1
        bgtz    $t0, 1b
        nop
        la      $a0, sum_text
        jal     put_str
        nop
        jal     put_hex
        move    $a0, $s1                # delay slot: the sum
        jal     put_line
        nop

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
        la      $a0, passed_text
        jal     put_str
        nop
        b       2f
        nop
1:      la      $a0, failed_text
        jal     put_str
        nop
        jal     put_hex
        move    $a0, $s0                # delay slot: the count
2:      jal     put_line
        nop
3:      b       3b                      # nothing more to do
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

# --- Printing through the IS-Viewer port. --------------------------------
# The port takes the text as 32-bit words (the first character in the top
# byte) at ISV + ISV_TEXT and prints it when the byte count is written to
# ISV + ISV_LENGTH. These routines build a line at LINE, its length in the
# first word, and send it whole. They change only $a0 (put_char keeps it),
# $t0-$t9 and $ra.

# isv_start: empties the line.
isv_start:
        li      $t0, LINE
        jr      $ra
        sw      $zero, 0($t0)           # delay slot

# put_char: appends the character in $a0.
put_char:
        li      $t0, LINE
        lw      $t1, 0($t0)             # the characters so far
        addu    $t8, $t0, $t1
        sb      $a0, LINE_TEXT($t8)
        addiu   $t1, $t1, 1
        jr      $ra
        sw      $t1, 0($t0)             # delay slot: the new length

# put_str: appends the text at $a0, up to its zero byte.
put_str:
        move    $t9, $ra                # put_char changes $ra: keep ours
        move    $t2, $a0
1:      lbu     $a0, 0($t2)
        beqz    $a0, 2f
        addiu   $t2, $t2, 1             # delay slot: runs taken or not
        jal     put_char
        nop
        b       1b
        nop
2:      jr      $t9
        nop

# put_hex: appends "0x" and the hex digits of the low 32 bits of $a0,
# without leading zeros.
put_hex:
        move    $t9, $ra
        move    $t3, $a0
        jal     put_char
        li      $a0, 48                 # delay slot: "0"
        jal     put_char
        li      $a0, 120                # delay slot: "x"
        li      $t4, 28                 # the shift of the top digit
        move    $t5, $zero              # 1 once a digit has been written
1:      srlv    $t6, $t3, $t4
        andi    $t6, $t6, 15
        or      $t7, $t6, $t5
        bnez    $t7, 2f                 # a digit that counts
        nop
        bnez    $t4, 3f                 # a zero in front is left out, the last is not
        nop
2:      sltiu   $t7, $t6, 10
        bnez    $t7, 4f
        addiu   $a0, $t6, 48            # delay slot: "0".."9"
        addiu   $a0, 