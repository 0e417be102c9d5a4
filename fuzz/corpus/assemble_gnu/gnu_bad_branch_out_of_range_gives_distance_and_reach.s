# syntax:gnu
	.set noreorder
a:	.space 131072
	b a
	nop
