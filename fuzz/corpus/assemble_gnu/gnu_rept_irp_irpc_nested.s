# syntax:gnu
	.set noreorder
i = 0
	.rept 4
	addiu $t0, $t0, i
	i = i + 1
	.endr
	.word i
	.irp r, $t1, $t2, $t3
	.irpc d, 123
	ori \r, \r, \d
	.endr
	.rept 2
	sll \r, \r, 1
	.endr
	.endr
	.rept 0
	break
	.endr
	.irpc c, 0f
	addiu $t4, $t4, 0x\c\c
	.endr
	.macro fill n
	.rept \n
	.byte \n
	.endr
	.endm
	.data
	fill 3
	fill 0
	.align 2
