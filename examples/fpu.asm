; fpu.asm: a program that checks the floating-point unit. It adds,
; subtracts, multiplies, divides, takes square roots, absolute values and
; negations in single (.s) and double (.d) precision, converts between
; words, longs, singles and doubles with each rounding, and compares; each
; result's bit pattern is printed through the IS-Viewer port
; (isviewer.inc), followed by "ok" when it is the expected pattern and
; "FAILED" when not. The last line says "all checks passed" or "FAILED: n".
;
; It is written in the larger language, with ABI register names (a0, sp,
; $ra, ...) and the FPU registers f0-f31:
;
;   quillon --extended fpu.asm fpu.z64
;   mupen64plus --gfx dummy --audio dummy --input dummy --rsp dummy \
;               --emumode 0 --nospeedlimit --noosd fpu.z64
;
; The boot path copies the image's bytes $40..$FFF to $A4000040 (SP DMEM)
; and jumps there; hello_isviewer.asm explains the addresses. With the
; header and the .org below, a label's low 16 bits are its offset from
; $A4000000, so s2 = $A4000000 is the base of every load of data here.
;
;   s0  checks failed so far          s2  $A4000000, the base of the data
;   s1  the return address of check   sp  stack pointer (RDRAM)
;
; The FPU's registers are set to 64 bits each (Status.FR = 1), so every
; fN holds a single or a double of its own, odd numbers too.

        .v64header
        .romname "QUILLON FPU CHECK"

        .org $4000040               ; labels count from where the code runs

start:  lui   sp, $A020             ; stack: grows down from $A0200000
        or    s0, zero, zero
        lui   s2, $A400
        jal   isv_start
        nop

; --- The FPU on: Status.CU1 (bit 29) lets it run, Status.FR (bit 26) ---
; --- gives it 32 registers of 64 bits. ----------------------------------
        mfc0  t0, 12                ; Status
        lui   t1, $2400
        or    t0, t0, t1
        mtc0  t0, 12
        nop                         ; the new Status takes a moment
        nop
        ctc1  zero, f31             ; round to nearest, no traps

; --- The operands. ------------------------------------------------------
        lwc1  f2, s_1_5&$FFFF(s2)   ; 1.5
        lwc1  f4, s_2_25&$FFFF(s2)  ; 2.25
        lwc1  f6, s_2&$FFFF(s2)     ; 2
        lwc1  f7, s_m0_75&$FFFF(s2) ; -0.75
        ldc1  f12, d_1_5&$FFFF(s2)  ; 1.5
        ldc1  f14, d_2_25&$FFFF(s2) ; 2.25
        ldc1  f16, d_2&$FFFF(s2)    ; 2
        ldc1  f17, d_m0_75&$FFFF(s2) ; -0.75

; --- Single precision. --------------------------------------------------
        add.s f0, f2, f4
        lw    a2, x_adds&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_adds&$FFFF  ; delay slot: the name of the check
        sub.s f0, f2, f4
        lw    a2, x_subs&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_subs&$FFFF
        mul.s f0, f2, f4
        lw    a2, x_muls&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_muls&$FFFF
        div.s f0, f2, f4
        lw    a2, x_divs&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_divs&$FFFF
        sqrt.s f0, f6
        lw    a2, x_sqrts&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_sqrts&$FFFF
        abs.s f0, f7
        lw    a2, x_abss&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_abss&$FFFF
        neg.s f0, f4
        lw    a2, x_negs&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_negs&$FFFF

; --- Double precision. --------------------------------------------------
        add.d f0, f12, f14
        ld    a2, x_addd&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_addd&$FFFF
        sub.d f0, f12, f14
        ld    a2, x_subd&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_subd&$FFFF
        mul.d f0, f12, f14
        ld    a2, x_muld&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_muld&$FFFF
        div.d f0, f12, f14
        ld    a2, x_divd&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_divd&$FFFF
        sqrt.d f0, f16
        ld    a2, x_sqrtd&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_sqrtd&$FFFF
        abs.d f0, f17
        ld    a2, x_absd&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_absd&$FFFF
        neg.d f0, f14
        ld    a2, x_negd&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_negd&$FFFF

; --- Conversions between the formats. -----------------------------------
        div.d f1, f12, f14          ; 2/3 in double...
        cvt.s.d f0, f1              ; ...rounded to single
        lw    a2, x_divs&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_cvtsd&$FFFF
        cvt.d.s f0, f2
        ld    a2, d_1_5&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_cvtds&$FFFF
        addiu t0, zero, -7
        mtc1  t0, f8
        cvt.s.w f0, f8
        lw    a2, x_cvtsw&$FFFF(s2)
        jal   check_single
        addiu a0, s2, t_cvtsw&$FFFF
        lui   t0, 15                ; 1000000 = $F4240
        ori   t0, t0, $4240
        mtc1  t0, f8
        cvt.d.w f0, f8
        ld    a2, x_cvtdw&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_cvtdw&$FFFF
        ld    t0, x_long&$FFFF(s2)  ; 2500000000, beyond a word
        dmtc1 t0, f9
        cvt.d.l f0, f9
        ld    a2, x_cvtdl&$FFFF(s2)
        jal   check_double
        addiu a0, s2, t_cvtdl&$FFFF
        cvt.l.d f0, f0              ; and back
        ld    a2, x_long&$FFFF(s2)
        jal   check_long
        addiu a0, s2, t_cvtld&$FFFF

; --- To integers: to nearest (ties to even), toward zero, up, down. -----
        lwc1  f10, s_2_5&$FFFF(s2)  ; 2.5
        lwc1  f11, s_m2_75&$FFFF(s2) ; -2.75
        ldc1  f20, d_m2_5&$FFFF(s2) ; -2.5
        ldc1  f21, d_2_75&$FFFF(s2) ; 2.75
        cvt.w.s f0, f10             ; the rounding of FCSR: to nearest
        addiu a0, s2, t_cvtws&$FFFF
        jal   check_word
        addiu a2, zero, 2
        round.w.s f0, f10
        addiu a0, s2, t_roundws&$FFFF
        jal   check_word
        addiu a2, zero, 2
        round.w.d f0, f20
        addiu a0, s2, t_roundwd&$FFFF
        jal   check_word
        addiu a2, zero, -2
        cvt.w.d f0, f21
        addiu a0, s2, t_cvtwd&$FFFF
        jal   check_word
        addiu a2, zero, 3
        trunc.w.s f0, f11
        addiu a0, s2, t_truncws&$FFFF
        jal   check_word
        addiu a2, zero, -2
        trunc.w.d f0, f21
        addiu a0, s2, t_truncwd&$FFFF
        jal   check_word
        addiu a2, zero, 2
        ceil.w.s f0, f11
        addiu a0, s2, t_ceilws&$FFFF
        jal   check_word
        addiu a2, zero, -2
        ceil.w.d f0, f21
        addiu a0, s2, t_ceilwd&$FFFF
        jal   check_word
        addiu a2, zero, 3
        floor.w.s f0, f11
        addiu a0, s2, t_floorws&$FFFF
        jal   check_word
        addiu a2, zero, -3
        floor.w.d f0, f20
        addiu a0, s2, t_floorwd&$FFFF
        jal   check_word
        addiu a2, zero, -3
        trunc.l.d f0, f20
        dmfc1 a1, f0
        daddiu a2, zero, -2
        jal   check
        addiu a0, s2, t_truncld&$FFFF

; --- Comparisons set the condition that bc1t and bc1f test. -------------
        c.lt.s f2, f4
        addiu a0, s2, t_clts&$FFFF
        jal   check_condition
        addiu a2, zero, 1           ; true
        c.eq.d f12, f14
        addiu a0, s2, t_ceqd&$FFFF
        jal   check_condition
        addiu a2, zero, 0           ; false
        c.ule.d f14, f14
        addiu a0, s2, t_uled&$FFFF
        jal   check_condition
        addiu a2, zero, 1

; --- The verdict. -------------------------------------------------------
        bne   s0, zero, failed
        nop
        jal   put_str
        addiu a0, s2, t_passed&$FFFF
        beq   zero, zero, finish
        nop
failed: jal   put_str
        addiu a0, s2, t_failed&$FFFF
        jal   put_dec
        or    a0, s0, zero
finish: jal   put_line
        nop
forever: beq  zero, zero, forever
        nop

; check_single: checks the single in f0 against the bits in a2.
check_single: mfc1 a1, f0
; check_word32: checks the low 32 bits of a1 against those of a2.
check_word32: dsll32 a1, a1, 0
        dsrl32 a1, a1, 0
        dsll32 a2, a2, 0
        beq   zero, zero, check
        dsrl32 a2, a2, 0

; check_double: checks the double in f0 against the bits in a2.
check_double: beq zero, zero, check
        dmfc1 a1, f0

; check_long: checks the long in f0 against a2.
check_long: beq zero, zero, check
        dmfc1 a1, f0

; check_word: checks the word in f0 against a2.
check_word: beq  zero, zero, check_word32
        mfc1  a1, f0

; check_condition: checks the FPU's condition against a2 (1 true, 0 false).
check_condition: bc1t check
        addiu a1, zero, 1           ; delay slot: runs taken or not
        beq   zero, zero, check
        or    a1, zero, zero

; check: prints the name at a0, the bits of a1 in hex and " ok", or
; " FAILED" and counts a failure when a1 differs from a2.
check:  or    s1, $ra, zero         ; the put routines keep s registers
        jal   put_str
        nop
        jal   put_hex
        or    a0, a1, zero          ; delay slot: the bits
        beq   a1, a2, check_say
        addiu a0, s2, t_ok&$FFFF    ; delay slot: runs taken or not
        addiu s0, s0, 1
        addiu a0, s2, t_bad&$FFFF
check_say: jal put_str
        nop
        jal   put_line
        nop
        jr    s1
        nop

        .include "isviewer.inc"

; --- Data. --------------------------------------------------------------
        .align8
d_1_5:   .word $3FF80000, 0         ; doubles: the high word first
d_2_25:  .word $40020000, 0
d_2:     .word $40000000, 0
d_m0_75: .word $BFE80000, 0
d_m2_5:  .word $C0040000, 0
d_2_75:  .word $40060000, 0
x_addd:  .word $400E0000, 0         ; 3.75
x_subd:  .word $BFE80000, 0         ; -0.75
x_muld:  .word $400B0000, 0         ; 3.375
x_divd:  .word $3FE55555, $55555555 ; 2/3
x_sqrtd: .word $3FF6A09E, $667F3BCD ; the square root of 2
x_absd:  .word $3FE80000, 0         ; 0.75
x_negd:  .word $C0020000, 0         ; -2.25
x_cvtdw: .word $412E8480, 0         ; 1000000
x_cvtdl: .word $41E2A05F, $20000000 ; 2500000000
x_long:  .word 0, $9502F900         ; 2500000000 as a long
s_1_5:   .word $3FC00000            ; singles
s_2_25:  .word $40100000
s_2:     .word $40000000
s_m0_75: .word $BF400000
s_2_5:   .word $40200000
s_m2_75: .word $C0300000
x_adds:  .word $40700000            ; 3.75
x_subs:  .word $BF400000            ; -0.75
x_muls:  .word $40580000            ; 3.375
x_divs:  .word $3F2AAAAB            ; 2/3
x_sqrts: .word $3FB504F3            ; the square root of 2
x_abss:  .word $3F400000            ; 0.75
x_negs:  .word $C0100000            ; -2.25
x_cvtsw: .word $C0E00000            ; -7

t_adds:    .byte "add.s 1.5 + 2.25 = ", 0
t_subs:    .byte "sub.s 1.5 - 2.25 = ", 0
t_muls:    .byte "mul.s 1.5 * 2.25 = ", 0
t_divs:    .byte "div.s 1.5 / 2.25 = ", 0
t_sqrts:   .byte "sqrt.s 2 = ", 0
t_abss:    .byte "abs.s -0.75 = ", 0
t_negs:    .byte "neg.s 2.25 = ", 0
t_addd:    .byte "add.d 1.5 + 2.25 = ", 0
t_subd:    .byte "sub.d 1.5 - 2.25 = ", 0
t_muld:    .byte "mul.d 1.5 * 2.25 = ", 0
t_divd:    .byte "div.d 1.5 / 2.25 = ", 0
t_sqrtd:   .byte "sqrt.d 2 = ", 0
t_absd:    .byte "abs.d -0.75 = ", 0
t_negd:    .byte "neg.d 2.25 = ", 0
t_cvtsd:   .byte "cvt.s.d 2/3 = ", 0
t_cvtds:   .byte "cvt.d.s 1.5 = ", 0
t_cvtsw:   .byte "cvt.s.w -7 = ", 0
t_cvtdw:   .byte "cvt.d.w 1000000 = ", 0
t_cvtdl:   .byte "cvt.d.l 2500000000 = ", 0
t_cvtld:   .byte "cvt.l.d 2500000000 = ", 0
t_truncld: .byte "trunc.l.d -2.5 = ", 0
t_ok:      .byte " ok", 0
t_bad:     .byte " FAILED", 0
t_passed:  .byte "all checks passed", 0
t_failed:  .byte "FAILED: ", 0
t_cvtws:   .byte "cvt.w.s 2.5 = ", 0
t_roundws: .byte "round.w.s 2.5 = ", 0
t_roundwd: .byte "round.w.d -2.5 = ", 0
t_cvtwd:   .byte "cvt.w.d 2.75 = ", 0
t_truncws: .byte "trunc.w.s -2.75 = ", 0
t_truncwd: .byte "trunc.w.d 2.75 = ", 0
t_ceilws:  .byte "ceil.w.s -2.75 = ", 0
t_ceilwd:  .byte "ceil.w.d 2.75 = ", 0
t_floorws: .byte "floor.w.s -2.75 = ", 0
t_floorwd: .byte "floor.w.d -2.5 = ", 0
t_clts:    .byte "c.lt.s 1.5 < 2.25 = ", 0
t_ceqd:    .byte "c.eq.d 1.5 = 2.25 = ", 0
t_uled:    .byte "c.ule.d 2.25 <= 2.25 = ", 0

        .wantsize 4096              ; the end of what the boot path copies
