# syntax:gnu
	.set noreorder
a:	j a
	nop
	.data
	.word a
