nop
x equ