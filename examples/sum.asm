; sum.asm: adds four singles from a table with the FPU and prints their sum
; through the IS-Viewer port (isviewer.inc). It is written in the extended
; language: a 32-bit constant and addresses, ABI register names, the FPU,
; and the pseudo-instructions la, li, b and bnez.
;
;   quillon --extended sum.asm sum.z64
;
; The boot path copies the image's bytes $40..$FFF to $A4000040 (SP DMEM)
; and jumps there (hello_isviewer.asm explains it); the .org below gives
; every label the address it has there.

        .v64header
        .romname "QUILLON SUM"

STATUS_CU1 equ $20000000        ; a constant of 32 bits: Status bit 29
COUNT   equ 4

        .org $A4000040          ; code at the address it runs at
start:  jal   isv_start         ; empty the line
        nop
        mfc0  t0, 12            ; Status.CU1 on: the FPU runs only then
        li    t1, STATUS_CU1    ; lui t1, $2000
        or    t0, t0, t1
        mtc0  t0, 12
        nop                     ; the new Status takes a moment
        nop
        la    a0, table         ; lui a0, $A400 / addiu a0, a0, table&$FFFF
        li    t0, COUNT         ; known here: addiu t0, r0, 4
        mtc1  zero, f0          ; f0 = 0.0
sum:    lwc1  f2, 0(a0)
        add.s f0, f0, f2
        addiu t0, t0, -1
        bnez  t0, sum           ; bne t0, r0, sum
        addiu a0, a0, 4         ; delay slot: runs before the branch lands
        cvt.w.s f4, f0          ; 10.0 to the word 10
        mfc1  s0, f4
        la    a0, text
        jal   put_str           ; the text, then the sum in decimal
        nop
        jal   put_dec
        or    a0, s0, zero      ; delay slot: a0 = the sum
        jal   put_line          ; end the line and send it
        nop
done:   b     done              ; beq r0, r0, done
        nop

        .include "isviewer.inc"

text:   .byte "sum of 1.0 2.0 3.0 4.0 = ", 0
        .align4
table:  .word $3F800000, $40000000, $40400000, $40800000   ; 1.0 2.0 3.0 4.0

        .wantsize 4096          ; the emulator takes no smaller image
