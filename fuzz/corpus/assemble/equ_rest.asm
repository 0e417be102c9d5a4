x equ 5 nop
here: .word here
