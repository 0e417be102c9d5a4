# syntax:gnu
L:	nop
	.word ~L
	.data
	.word -L
	.word 2*-L
