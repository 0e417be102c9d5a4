5 equ 7
.word 5
c: .word c
