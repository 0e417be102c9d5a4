# syntax:gnu --symbols
	.set noreorder
	.include "a.inc"
start:	la $t0,table
	lw $t1,4($t0)
	j start
	nop
	.data
table:	.incbin "d.bin",0,8
	.word K
%%%%
	.equ K, 0x1234
	.include "b.inc"
%%%%
	.rdata
msg:	.asciz "from b"
	.align 2
%%%%
ABCDEFGHIJ
