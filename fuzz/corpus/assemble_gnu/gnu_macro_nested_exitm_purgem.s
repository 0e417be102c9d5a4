# syntax:gnu
	.set noreorder
	.macro inner rd, k
	ori \rd, \rd, (\k)&0xffff
	.endm
	.macro outer rd, n=2
	inner \rd, (\n)+1
	.if \n == 0
	nop
	.exitm
	.endif
	sll \rd, \rd, \n
	.endm
	outer $t0
	outer $t0, 0
	.purgem inner
	.macro inner rd, k
	xori \rd, \rd, \k
	addu \rd, \rd, \rd
	.endm
	outer $t1, 5
	j .
	nop
