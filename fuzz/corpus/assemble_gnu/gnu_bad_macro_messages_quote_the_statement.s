# syntax:gnu
	.set noreorder
	blt $t0,sym,L
	nop
	and $t0,$t1,sym
	li $t0,0x100000000
	.set noat
	sw $t0,sym
	blt $t0,$t1,L
	nop
	.set at; .set reorder
	blt $t0,5,L
L:	nop
sym:	nop
