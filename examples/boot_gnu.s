# boot_gnu.s: a cartridge whose first code is its own boot stub, as the
# third-stage loader at the start of a cartridge does it: the stub sets up
# the stack, copies the program from the cartridge to RDRAM, clears .bss and
# jumps to main, which prints what it finds.
#
# Built with GNU binutils (examples/hello_gnu.s gives the three commands),
# with the program start -Ttext=0x80000000, or with quillon:
#
#   quillon --syntax gnu --origin 0x80000000 boot_gnu.s boot_gnu.z64
#
# The boot path copies the image's bytes 0x40..0xFFF to the signal
# processor's data memory and runs them at 0xA4000040: that is the stub,
# and it uses no address of its own (only branches, which are relative), so
# it runs wherever it stands. The program proper begins at byte 0x1000 of
# the image, and -Ttext=0x80000000 links that byte at 0x80001000, the boot
# address of the header, where the stub puts it (the exception vectors
# below it stay free).

        .set    noreorder

        .equ    STACK_TOP, 0x80400000   # the end of the first 4 MB of RDRAM
        .equ    PI_DRAM_ADDR, 0xA4600000  # the cartridge port's DMA registers
        .equ    PI_CART_ADDR, 0xA4600004
        .equ    PI_WR_LEN, 0xA460000C   # cartridge to RDRAM: length - 1, starts it
        .equ    PI_STATUS, 0xA4600010   # bits 0 and 1: DMA or I/O busy
        .equ    CART, 0x10000000        # the image's byte 0, physical
        .equ    PROGRAM, 0x1000         # where the program starts in the image

        .include "isviewer_gnu.inc"

        .text

        cart_header "QUILLON BOOT GNU", 0x80001000  # boot address: main

# --- The stub, run at 0xA4000040. ------------------------------------------
stub:   li      $sp, STACK_TOP - 16     # the stack, with room for four words

        # Copy the program, image bytes PROGRAM to image_end, to the RDRAM
        # address it is linked at. The port takes physical addresses.
        la      $t0, main
        la      $t1, image_end
        subu    $t2, $t1, $t0           # its length
        li      $t3, 0x1FFFFFFF
        and     $t4, $t0, $t3           # main, physical
        li      $t5, PI_DRAM_ADDR
        sw      $t4, 0($t5)
        li      $t6, CART + PROGRAM
        sw      $t6, PI_CART_ADDR - PI_DRAM_ADDR($t5)
        addiu   $t2, $t2, -1
        sw      $t2, PI_WR_LEN - PI_DRAM_ADDR($t5)    # the copy starts now
1:      lw      $t7, PI_STATUS - PI_DRAM_ADDR($t5)
        andi    $t7, $t7, 3
        bnez    $t7, 1b                 # wait while the port is busy
        nop

        # Clear .bss a word at a time (the script puts it last, outside the
        # image).
        la      $t0, bss_start
        la      $t1, bss_end
2:      sw      $zero, 0($t0)
        addiu   $t0, $t0, 4
        sltu    $t2, $t0, $t1
        bnez    $t2, 2b
        nop

        # Jump to main by its address: a jal from here would keep the top
        # bits of the stub's own address.
        la      $t0, main
        jr      $t0
        nop

        .org    PROGRAM                 # the stub must end before this

# --- The program, run at 0x80001000. ---------------------------------------
main:   jal     isv_start
        nop
        la      $s0, main               # where main runs
        print_hex "main at ", $s0

        # .data came with the copy.
        lw      $s0, magic
        print_hex "data word ", $s0

        # .bss is all zeros: count the words that are not.
        la      $t0, bss_start
        la      $t1, bss_end
        move    $s0, $zero
3:      lw      $t2, 0($t0)
        sltu    $t2, $zero, $t2         # 1 for a word that is not zero
        addu    $s0, $s0, $t2
        addiu   $t0, $t0, 4
        sltu    $t2, $t0, $t1
        bnez    $t2, 3b
        nop
        print_hex "bss words not zero: ", $s0

        # The stack works: a value pushed and popped.
        addiu   $sp, $sp, -8
        li      $t0, 0x5A5A1234
        sw      $t0, 0($sp)
        lw      $s1, 0($sp)
        addiu   $sp, $sp, 8
        print_hex "stack word ", $s1
        print   "boot done"
4:      b       4b                      # nothing more to do
        nop

        isv_routines

        .data
        .align  2
magic:          .word 0xC0FFEE42
        .balign 8                       # the copy's length in whole doublewords
image_end:

        .bss
        .align  2
bss_start:      .space 256
bss_end:
