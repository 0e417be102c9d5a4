# lzss_gnu.s: unpacks a text that lzss_gnu_pack.py packed (lzss_gnu.lz, made
# from lzss_gnu.txt) into RDRAM and prints it line by line.
#
# Built as examples/hello_gnu.s is built, .text at 0xA4000000; .incbin
# finds the packed file beside the source:
#
#   python3 lzss_gnu_pack.py lzss_gnu.txt lzss_gnu.lz
#   quillon --syntax gnu --origin 0xA4000000 lzss_gnu.s lzss_gnu.z64
#
# The packed form (lzss_gnu_pack.py tells it in full): the unpacked length as a
# word, then groups of a flag byte and up to eight items, bit 0 first. A set
# bit is a literal byte, a clear bit a copy of two bytes HL LL: (H & 15) + 3
# bytes from ((H >> 4) << 8 | L) + 1 bytes back.

        .set    noreorder

        .equ    TEXT_SIZE, 0x400        # .text's share of the 4096 bytes
        .equ    IMAGE_SIZE, 0x1000
        .equ    OUT, 0xA0120000         # the unpacked bytes, in RDRAM

        .include "isviewer_gnu.inc"

        .text

        cart_header "QUILLON LZSS GNU"

# --- The program. ----------------------------------------------------------
start:  jal     isv_start
        nop
        la      $a0, packed
        jal     unpack
        li      $a1, OUT                # delay slot
        # $v0 is the end of the unpacked bytes: print them, a line at a time.
        li      $s0, OUT
        move    $s1, $v0
1:      beq     $s0, $s1, 3f
        nop
        lbu     $a0, 0($s0)
        addiu   $s0, $s0, 1
        li      $t0, 10
        beq     $a0, $t0, 2f            # a line feed sends the line
        nop
        jal     put_char
        nop
        b       1b
        nop
2:      jal     put_line
        nop
        b       1b
        nop
3:      b       3b                      # nothing more to do
        nop

# unpack: unpacks the packed bytes at $a0 to $a1; returns in $v0 the end of
# what it wrote. Changes $t0-$t7 and $a0-$a3.
unpack: lw      $t0, 0($a0)             # the unpacked length
        addiu   $a0, $a0, 4
        addu    $v0, $a1, $t0           # where the output ends
group:  beq     $a1, $v0, done          # every byte is out
        nop
        lbu     $a2, 0($a0)             # the flags of the next eight items
        addiu   $a0, $a0, 1
        li      $a3, 8                  # items left in the group
item:   andi    $t1, $a2, 1
        beqz    $t1, copy
        srl     $a2, $a2, 1             # delay slot: the next flag down
        lbu     $t2, 0($a0)             # a literal
        addiu   $a0, $a0, 1
        sb      $t2, 0($a1)
        b       next
        addiu   $a1, $a1, 1             # delay slot
copy:   lbu     $t2, 0($a0)             # HL
        lbu     $t3, 1($a0)             # LL
        addiu   $a0, $a0, 2
        srl     $t4, $t2, 4
        sll     $t4, $t4, 8
        or      $t4, $t4, $t3
        addiu   $t4, $t4, 1             # the distance
        andi    $t5, $t2, 15
        addiu   $t5, $t5, 3             # the length
        subu    $t6, $a1, $t4           # where the copy comes from
1:      lbu     $t7, 0($t6)             # byte by byte: the copy may overlap
        addiu   $t6, $t6, 1             # the bytes it writes
        sb      $t7, 0($a1)
        addiu   $t5, $t5, -1
        bnez    $t5, 1b
        addiu   $a1, $a1, 1             # delay slot
next:   beq     $a1, $v0, done          # the last group may be short
        addiu   $a3, $a3, -1            # delay slot
        bnez    $a3, item
        nop
        b       group
        nop
done:   jr      $ra
        nop

        isv_routines

        .org    TEXT_SIZE

# --- Data. -----------------------------------------------------------------
        .rdata
        .balign 4                       # the length word is read whole
packed: .incbin "lzss_gnu.lz"

        .org    IMAGE_SIZE - TEXT_SIZE
