# syntax:gnu
	.byte 1
	addiu $t0,$t0,1
	.section x,"ax"
	.byte 2
	nop
