# syntax:gnu
	nop
	.word L,M
	.rdata
	.byte 1
	.section .data.more,"aw"
L:
	.section .other,"aw"
M:	.byte 2
