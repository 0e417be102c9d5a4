; A small cartridge image: a header, a loop over the video registers,
; a subroutine, and a data table pulled in from another file.

        .v64header
        .romname "QUILLON EXAMPLE"
        .manufacturer "N"
        .romid "QX"
        .romcountry "E"

COUNT   equ 16              ; registers to touch
STEP    equ 4               ; bytes per register

        .org $400
start:  lui   r8, $A440         ; video interface registers
        addiu r9, r0, COUNT
        or    r10, r0, r0
loop:   sw    r10, 0(r8)
        addiu r8, r8, STEP
        addiu r9, r9, -1
        bne   r9, r0, loop
        nop
        jal   wait
        nop
forever: j    forever
        nop

wait:   lw    r11, table(r0)    ; first entry of the table
        beq   r11, r0, done
        nop
        sll   r11, r11, 2
done:   jr    r31
        nop

        .align8
table:  .include "a.inc"
message: .byte "HELLO, N64", 0
        .align2
        .hword $1234, -1
        .align4
        .word start, table+4
        .block 16, $FF
        .wantsize 4096          ; pad the image to 4 KiB, header included

%%%%
; Four words of data, included by hello.asm.
        .word 1, 2, 3, 4
