; selfcheck.asm: a program that checks itself. It runs loops, loads and
; stores of each width, multiplies and divides, shifts, likely branches and
; subroutine calls, reads data that came from an include file and from a
; binary file, and prints one line per check through the IS-Viewer port
; (isviewer.inc); the last line says "all checks passed" or "FAILED: n".
;
;   quillon selfcheck.asm selfcheck.z64
;   mupen64plus --gfx dummy --audio dummy --input dummy --rsp dummy \
;               --emumode 0 --nospeedlimit --noosd selfcheck.z64
;
; The boot path copies the image's bytes $40..$FFF to $A4000040 (SP DMEM)
; and jumps there; hello_isviewer.asm explains the addresses. Registers used
; throughout:
;
;   r16  checks failed so far        r29  stack pointer (RDRAM)
;   r17  failures in the current group of checks
;
; A word on delay slots: the instruction after a branch or jump always runs
; (except after a "likely" branch that is not taken, see below), so each
; branch here is followed by a nop or by an instruction that is meant to
; run either way. A load needs no delay slot on this processor: it waits by
; itself when the next instruction uses the loaded register. After mfhi or
; mflo, two instructions pass before the next multiply or divide, which
; would otherwise change HI and LO too early on the R4000 family.

        .v64header
        .romname "QUILLON SELFCHECK"

        .org $4000040               ; labels count from where the code runs

start:  lui   r29, $A020            ; stack: grows down from $A0200000
        or    r16, r0, r0
        or    r17, r0, r0
        jal   isv_start
        nop

; --- A loop: the sum of 1..10, counting down. ----------------------------
        or    r18, r0, r0           ; the sum
        addiu r19, r0, 10           ; the counter
sum_loop: addu r18, r18, r19
        addiu r19, r19, -1
        bgtz  r19, sum_loop         ; again while the counter is above 0
        nop
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_loop&$FFFF
        jal   put_dec
        or    r4, r18, r0
        jal   put_line
        nop
        or    r4, r18, r0
        jal   expect
        addiu r5, r0, 55

; --- Loads of each width, from the bytes F0 12 34 56 89 AB CD EF. --------
; lb and lh extend the sign of what they load, lbu and lhu fill with zeros.
        lui   r18, $A400
        ori   r18, r18, loaddata&$FFFF
        lb    r4, 0(r18)            ; F0: -16
        jal   expect
        addiu r5, r0, -16
        lbu   r4, 0(r18)            ; F0: 240
        jal   expect
        addiu r5, r0, 240
        lh    r4, 4(r18)            ; 89AB: negative
        lui   r5, $FFFF
        jal   expect
        ori   r5, r5, $89AB
        lhu   r4, 4(r18)
        jal   expect
        ori   r5, r0, $89AB
        lw    r4, 4(r18)            ; 89ABCDEF, sign-extended to 64 bits
        lui   r5, $89AB
        jal   expect
        ori   r5, r5, $CDEF
        ld    r20, 0(r18)           ; all eight bytes
        dsra32 r4, r20, 0           ; the upper word, sign-extended
        lui   r5, $F012
        jal   expect
        ori   r5, r5, $3456
        sll   r4, r20, 0            ; the lower word, sign-extended
        lui   r5, $89AB
        jal   expect
        ori   r5, r5, $CDEF
        lui   r4, $A400
        jal   report
        ori   r4, r4, t_loads&$FFFF

; --- Stores of each width into RDRAM, read back as words. ----------------
        lui   r18, $A011            ; scratch memory at $A0110000
        sd    r0, 0(r18)
        addiu r8, r0, $AB
        sb    r8, 0(r18)
        addiu r8, r0, $CD
        sb    r8, 1(r18)
        addiu r8, r0, $1234
        sh    r8, 2(r18)
        lui   r8, $89AB
        ori   r8, r8, $CDEF
        sw    r8, 4(r18)
        lw    r4, 0(r18)            ; AB CD 12 34
        lui   r5, $ABCD
        jal   expect
        ori   r5, r5, $1234
        lw    r4, 4(r18)
        lui   r5, $89AB
        jal   expect
        ori   r5, r5, $CDEF
        ld    r8, 0(r18)            ; stored as two words, one doubleword
        daddiu r8, r8, 1            ; 64-bit add
        sd    r8, 8(r18)
        lw    r4, 12(r18)           ; the lower half came out at +12
        lui   r5, $89AB
        jal   expect
        ori   r5, r5, $CDF0
        lw    r4, 8(r18)
        lui   r5, $ABCD
        jal   expect
        ori   r5, r5, $1234
        lui   r4, $A400
        jal   report
        ori   r4, r4, t_stores&$FFFF

; --- Multiply: HI:LO gets the 64-bit product of two 32-bit values. -------
        addiu r18, r0, 1234
        addiu r19, r0, 5678
        mult  r18, r19
        mflo  r20
        mfhi  r21
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_mult1&$FFFF
        jal   put_dec
        or    r4, r20, r0
        jal   put_line
        nop
        or    r4, r20, r0
        lui   r5, $006A             ; 7006652 = $006AE9BC
        jal   expect
        ori   r5, r5, $E9BC
        or    r4, r21, r0
        jal   expect
        or    r5, r0, r0

        addiu r18, r0, -7
        addiu r19, r0, 6
        mult  r18, r19
        mflo  r20
        mfhi  r21                   ; -1: the sign fills the upper half
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_mult2&$FFFF
        jal   put_dec
        or    r4, r20, r0
        jal   put_line
        nop
        or    r4, r20, r0
        jal   expect
        addiu r5, r0, -42
        or    r4, r21, r0
        jal   expect
        addiu r5, r0, -1

        lui   r18, 1                ; 65536
        multu r18, r18              ; 2^32: the 1 lands in HI
        mflo  r20
        mfhi  r21
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_multu&$FFFF
        jal   put_dec
        or    r4, r21, r0
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_lo&$FFFF
        jal   put_dec
        or    r4, r20, r0
        jal   put_line
        nop
        or    r4, r21, r0
        jal   expect
        addiu r5, r0, 1
        or    r4, r20, r0
        jal   expect
        or    r5, r0, r0

; --- Divide: LO gets the quotient, HI the remainder. ---------------------
        addiu r18, r0, 17
        addiu r19, r0, 5
        jal   show_div              ; prints and checks 17/5 = 3 r 2
        addiu r6, r0, 3
        addiu r18, r0, -17          ; the quotient is rounded towards zero,
        jal   show_div              ; the remainder takes the dividend's sign
        addiu r6, r0, -3

        lui   r18, $FFFF            ; $FFFFFFF0: divu reads it unsigned
        ori   r18, r18, $FFF0
        addiu r19, r0, 16
        divu  r18, r19
        mflo  r20
        mfhi  r21
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_divu&$FFFF
        jal   put_dec
        or    r4, r20, r0
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_rem&$FFFF
        jal   put_dec
        or    r4, r21, r0
        jal   put_line
        nop
        or    r4, r20, r0
        lui   r5, $0FFF
        jal   expect
        ori   r5, r5, $FFFF
        or    r4, r21, r0
        jal   expect
        or    r5, r0, r0

; --- Doubleword multiply and divide, on 64-bit values kept in data. ------
        lui   r18, $A400
        ori   r18, r18, dwdata&$FFFF
        ld    r19, 0(r18)           ; $123456789
        addiu r20, r0, 16
        dmultu r19, r20
        mflo  r21
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_dmultu&$FFFF
        jal   put_hex
        or    r4, r21, r0
        jal   put_line
        nop
        or    r4, r21, r0
        jal   expect
        ld    r5, 8(r18)            ; $1234567890

        addiu r20, r0, 7
        ddivu r21, r20
        mflo  r22
        mfhi  r23
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_ddivu&$FFFF
        jal   put_hex
        or    r4, r22, r0
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_rem&$FFFF
        jal   put_dec
        or    r4, r23, r0
        jal   put_line
        nop
        or    r4, r22, r0
        jal   expect
        ld    r5, 16(r18)           ; $299C335CB
        or    r4, r23, r0
        jal   expect
        addiu r5, r0, 3

; --- Shifts by a constant and by a register. -----------------------------
        addiu r18, r0, 1
        lui   r19, $8000            ; $FFFFFFFF80000000 in the 64-bit register
        addiu r20, r0, 4
        sll   r4, r18, 31
        jal   expect
        lui   r5, $8000
        srl   r4, r19, 4            ; zeros come in from the left
        jal   expect
        lui   r5, $0800
        sra   r4, r19, 4            ; copies of the sign come in
        jal   expect
        lui   r5, $F800
        sllv  r4, r18, r20
        jal   expect
        addiu r5, r0, 16
        srlv  r4, r19, r20
        jal   expect
        lui   r5, $0800
        srav  r4, r19, r20
        jal   expect
        lui   r5, $F800
        lui   r4, $A400
        jal   report
        ori   r4, r4, t_shifts&$FFFF

; The 64-bit shifts: dsll, dsrl and dsra move by 0..31, the "32" forms by
; 32..63, and the variable forms by the low six bits of a register.
        dsll32 r21, r18, 4          ; 1 << 36
        dsrl32 r4, r21, 4
        jal   expect
        addiu r5, r0, 1
        dsll  r4, r18, 16
        jal   expect
        lui   r5, 1
        dsll32 r21, r19, 0          ; $8000000000000000
        dsra32 r4, r21, 0
        jal   expect
        lui   r5, $8000             ; $FFFFFFFF80000000
        dsrl32 r4, r21, 0
        ori   r5, r0, $8000
        jal   expect
        dsll  r5, r5, 16            ; $0000000080000000
        addiu r20, r0, 40
        dsllv r4, r18, r20
        jal   expect
        dsll32 r5, r18, 8
        dsrav r4, r21, r20
        jal   expect
        lui   r5, $FF80             ; $FFFFFFFFFF800000
        dsrlv r4, r21, r20
        jal   expect
        lui   r5, $0080
        lui   r4, $A400
        jal   report
        ori   r4, r4, t_dshifts&$FFFF

; --- Likely branches run their delay slot only when they are taken. ------
        or    r4, r0, r0            ; adds up the delay slots that ran
        addiu r18, r0, 1
        beql  r18, r0, likely1      ; not taken: the delay slot is annulled
        addiu r4, r4, 1
likely1: bnel r18, r0, likely2      ; taken: the delay slot runs
        addiu r4, r4, 2
        addiu r4, r4, 64            ; jumped over
likely2: bnel r18, r18, likely3     ; not taken
        addiu r4, r4, 1
likely3: beql r18, r18, likely4     ; taken
        addiu r4, r4, 4
        addiu r4, r4, 64            ; jumped over
likely4: bltzl r18, likely5         ; not taken
        addiu r4, r4, 1
likely5: bgezl r18, likely6         ; taken
        addiu r4, r4, 8
        addiu r4, r4, 64            ; jumped over
likely6: addiu r19, r0, -1
        bgezl r19, likely7          ; not taken
        addiu r4, r4, 1
likely7: bltzl r19, likely8         ; taken
        addiu r4, r4, 16
        addiu r4, r4, 64            ; jumped over
likely8: beq  r18, r0, likely9      ; an ordinary branch, not taken: its
        addiu r4, r4, 32            ; delay slot runs all the same
likely9: jal  expect
        addiu r5, r0, 62            ; 2 + 4 + 8 + 16 + 32: no annulled slot ran
        lui   r4, $A400
        jal   report
        ori   r4, r4, t_likely&$FFFF

; --- Subroutine calls: relative, through a register, and nested. ---------
        addiu r4, r0, 1
        addiu r5, r0, 2
        bgezal r0, add3             ; r0 >= 0 always: a call by distance
        addiu r6, r0, 3
        or    r4, r2, r0
        jal   expect
        addiu r5, r0, 6
        lui   r9, $A400             ; the address of add3, built in r9
        ori   r9, r9, add3&$FFFF
        addiu r4, r0, 10
        addiu r5, r0, 20
        jalr  r31, r9               ; call through r9, return address in r31
        addiu r6, r0, 30
        or    r4, r2, r0
        jal   expect
        addiu r5, r0, 60
        addiu r4, r0, 100
        addiu r5, r0, 200
        jalr31 r9                   ; the same, r31 implied
        addiu r6, r0, 300
        or    r4, r2, r0
        jal   expect
        addiu r5, r0, 600
        jal   twice                 ; calls add3 itself
        addiu r4, r0, 5
        or    r4, r2, r0
        jal   expect
        addiu r5, r0, 30            ; (5 + 5 + 5) * 2
        lui   r4, $A400
        jal   report
        ori   r4, r4, t_calls&$FFFF

; --- Data from an include file: the primes in primes.inc. ----------------
        lui   r18, $A400
        ori   r18, r18, primes&$FFFF
        addiu r19, r0, PRIME_COUNT
        or    r20, r0, r0           ; the sum
prime_loop: lhu r8, 0(r18)
        addiu r18, r18, 2
        addiu r19, r19, -1
        bne   r19, r0, prime_loop
        addu  r20, r20, r8          ; delay slot: adds the prime just loaded
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_include&$FFFF
        jal   put_dec
        or    r4, r20, r0
        jal   put_line
        nop
        or    r4, r20, r0
        jal   expect
        addiu r5, r0, 77

; --- Data from a binary file, read from the cartridge. -------------------
; The file's bytes lie past the first 4 KiB of the image, which the boot
; path does not copy; the cartridge shows the whole image at $B0000000,
; read a word at a time. With the header and the .org above, a label's
; low 16 bits are its offset in the image.
        lui   r18, $B000
        ori   r18, r18, fibonacci&$FFFF
        or    r20, r0, r0           ; the sum of the bytes
        addiu r19, r0, 2            ; words to read
file_word: lw r8, 0(r18)
        addiu r10, r0, 4            ; bytes in the word
file_byte: srl r9, r8, 24           ; the top byte
        addu  r20, r20, r9
        addiu r10, r10, -1
        bne   r10, r0, file_byte
        sll   r8, r8, 8             ; delay slot: the next byte to the top
        addiu r19, r19, -1
        bne   r19, r0, file_word
        addiu r18, r18, 4           ; delay slot
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_file&$FFFF
        jal   put_dec
        or    r4, r20, r0
        jal   put_line
        nop
        or    r4, r20, r0
        jal   expect
        addiu r5, r0, 54

; --- The verdict. --------------------------------------------------------
        bne   r16, r0, failed
        lui   r4, $A400             ; delay slot: runs on both paths
        jal   put_str
        ori   r4, r4, t_passed&$FFFF
        beq   r0, r0, finish
        nop
failed: jal   put_str
        ori   r4, r4, t_failed&$FFFF
        jal   put_dec
        or    r4, r16, r0
finish: jal   put_line
        nop
forever: beq  r0, r0, forever
        nop

; expect: counts a failure unless r4 equals r5 (all 64 bits).
expect: beq   r4, r5, expect_ok
        nop
        addiu r16, r16, 1
        addiu r17, r17, 1
expect_ok: jr r31
        nop

; report: prints the name at r4 with " ok", or " FAILED" when a check of
; the group failed since the last report, and starts a new group.
report: addiu r29, r29, -8          ; it calls others: r31 goes on the stack
        sw    r31, 0(r29)
        jal   put_str
        nop
        lui   r4, $A400
        beq   r17, r0, report_say
        ori   r4, r4, t_ok&$FFFF    ; delay slot: runs taken or not
        lui   r4, $A400
        ori   r4, r4, t_bad&$FFFF
report_say: jal put_str
        nop
        jal   put_line
        or    r17, r0, r0           ; delay slot: the next group starts clean
        lw    r31, 0(r29)
        jr    r31
        addiu r29, r29, 8           ; delay slot: the stack as it was

; show_div: divides r18 by r19 with div, prints "divide r18/r19 = q r m"
; and checks the quotient against r6 and the remainder against
; r18 - r6 * r19.
show_div: addiu r29, r29, -8
        sw    r31, 0(r29)
        div   r18, r19
        mflo  r20
        mfhi  r21
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_divide&$FFFF
        jal   put_dec
        or    r4, r18, r0
        jal   put_char
        addiu r4, r0, 47            ; "/"
        jal   put_dec
        or    r4, r19, r0
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_equals&$FFFF
        jal   put_dec
        or    r4, r20, r0
        lui   r4, $A400
        jal   put_str
        ori   r4, r4, t_rem&$FFFF
        jal   put_dec
        or    r4, r21, r0
        jal   put_line
        nop
        or    r4, r20, r0
        jal   expect
        or    r5, r6, r0
        mult  r6, r19               ; what the remainder must be
        mflo  r5
        subu  r5, r18, r5
        jal   expect
        or    r4, r21, r0
        lw    r31, 0(r29)
        jr    r31
        addiu r29, r29, 8

; add3: r2 = r4 + r5 + r6.
add3:   addu  r2, r4, r5
        jr    r31
        addu  r2, r2, r6            ; delay slot: done before the return lands

; twice: r2 = 2 * (r4 + r4 + r4), calling add3.
twice:  addiu r29, r29, -8
        sw    r31, 0(r29)           ; add3's call overwrites r31
        or    r5, r4, r0
        jal   add3
        or    r6, r4, r0
        lw    r31, 0(r29)
        addiu r29, r29, 8
        jr    r31
        addu  r2, r2, r2

        .include "isviewer.inc"

; --- Data. ---------------------------------------------------------------
        .align8
loaddata: .byte $F0, $12, $34, $56, $89, $AB, $CD, $EF
dwdata: .word 1, $23456789          ; $123456789 and two results, each
        .word $12, $34567890        ; written as its upper and lower word
        .word 2, $99C335CB
        .include "primes.inc"

t_loop:    .byte "loop sum 1..10 = ", 0
t_loads:   .byte "loads", 0
t_stores:  .byte "stores", 0
t_mult1:   .byte "multiply 1234*5678 = ", 0
t_mult2:   .byte "multiply -7*6 = ", 0
t_multu:   .byte "multu 65536*65536 = hi ", 0
t_lo:      .byte " lo ", 0
t_divide:  .byte "divide ", 0
t_equals:  .byte " = ", 0
t_rem:     .byte " r ", 0
t_divu:    .byte "divu $FFFFFFF0/16 = ", 0
t_dmultu:  .byte "dmultu $123456789*16 = ", 0
t_ddivu:   .byte "ddivu $1234567890/7 = ", 0
t_shifts:  .byte "shifts", 0
t_dshifts: .byte "doubleword shifts", 0
t_likely:  .byte "likely branches", 0
t_calls:   .byte "subroutine calls", 0
t_include: .byte "include data: sum of 8 primes = ", 0
t_file:    .byte "file data from the cartridge: sum = ", 0
t_ok:      .byte " ok", 0
t_bad:     .byte " FAILED", 0
t_passed:  .byte "all checks passed", 0
t_failed:  .byte "FAILED: ", 0

        .wantsize 4096              ; the end of what the boot path copies
fibonacci: .file "selfcheck.bin"    ; 1 1 2 3 5 8 13 21
        .wantsize 8192
