# syntax:gnu
	.set noreorder
	.macro inner rd, k
	ori \rd, \rd,.endm&0xffff
	.endm
	.macro outer rd, nr rd, .endm
	outer $t0
	outer  t0, 0
	.purgem inner
	.macro inner rd, k
	xori \rd, \rd, \k
	addu \rd, \rd, \rd
	.endm
	oute=2
	inner \rd, (\n)+1
	.if \n =ddu \rd, \rdute=2
	inndm
	oute=2
	inner \rd, (\n)+1
	.if \n == 0
	nop
	.exitm
	.endif
	sll \rd, \rd, \n
	.endm
	outer $t0
	outer  t0, 0
	m
	outer $t0
	outer  ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿt0, 0
	inner
	.macro inner rd, k
	xori \rd, \rd, \k
	addu \rd, \rd, \rd
	.endm
	outer $t0, 5
	j .
	nop
