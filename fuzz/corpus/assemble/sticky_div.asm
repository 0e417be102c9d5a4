a equ 1/0
.word 5, (5), 1+2
