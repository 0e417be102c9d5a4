; hello_isviewer.asm: prints one line through the IS-Viewer port, then
; waits forever. Assemble and run it:
;
;   quillon hello_isviewer.asm hello.z64
;   mupen64plus --gfx dummy --audio dummy --input dummy --rsp dummy \
;               --emumode 0 --nospeedlimit --noosd hello.z64
;
; How the program gets to run: the console's boot path copies the bytes
; $40 to $FFF of the image (the 4032 bytes after the 64-byte header) into
; the signal processor's data memory (SP DMEM, physical address $04000000)
; at $A4000040 and jumps there. So the first instruction of the body runs
; first, at $A4000040, and everything the program needs at once must lie
; in those 4032 bytes; the rest of the image can be read from the cartridge
; at $B0000000 + its offset in the image.
;
; $A4000040 is DMEM seen through the uncached window $A0000000..$BFFFFFFF,
; which maps every address onto the physical address 29 bits below it.

        .v64header                  ; the emulator reads the header's first word
        .romname "QUILLON HELLO"    ; to find the byte order of the image

; Labels count from the physical address the code runs at, so that "jal",
; which takes the top four bits of its target from the running code ($A),
; lands on the label: jal put_str goes to $A0000000 + (put_str & $0FFFFFFF).
        .org $4000040

start:  lui   r29, $A020            ; a stack in RDRAM, for good measure
        jal   isv_start
        nop                         ; delay slot: the instruction after a
                                    ; jump or branch runs before it lands
        lui   r4, $A400             ; r4 = address of the text in DMEM:
        jal   put_str               ; the label's low 16 bits go into the
        ori   r4, r4, greeting&$FFFF ; delay slot, which runs before put_str
        jal   put_line
        nop
forever: beq  r0, r0, forever       ; nothing more to do
        nop

        .include "isviewer.inc"

greeting: .byte "hello from quillon", 0

        .wantsize 4096              ; the emulator takes no smaller image
