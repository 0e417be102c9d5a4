# syntax:gnu
	nop
L:	nop
	.word -L,-L+8,1-L,!L,!L+1,3-!L
M:	.word !M
	.data
D:	.word !D
