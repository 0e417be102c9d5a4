# syntax:gnu
a:	nop
	.data
b:	.word b-a
