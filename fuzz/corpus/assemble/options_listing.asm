; --listing --symbols
start: nop
.byte "ABC"
.block 10, $AA
c equ 3
