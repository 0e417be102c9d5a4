# syntax:gnu
	.byte 1,2
	.align 2
	.byte 3
	.align 3
	.byte 1,2,3,4,5
	.align 3
	.byte 1
	.word 5
	.byte 1,2,3
	.half 6
	.byte 7
	.data
	.byte 1,2
	.align 2
	.text
	.set noreorder
	.byte 4,5
	.align 2
	.byte 1
	.word 2
