# syntax:gnu
	.set noreorder
a:	.space 131072
	beqz $t0,a
	nop
	blt $t0,$t1,a+2
	nop
