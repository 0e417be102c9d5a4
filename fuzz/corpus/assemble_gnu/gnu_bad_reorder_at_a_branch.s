# syntax:gnu
	nop
	b x
x:	nop
