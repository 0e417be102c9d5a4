# syntax:gnu
	.data
	.byte 1
A:	.fill 0,4
	.word A
	.byte 2
B:	.balign 1
	.half B-A
	.byte 3
C:	.org 13
	.word C
	.byte 4
D:	.ascii "x"
	.word D
	.byte 5
E:	.word E
