# syntax:gnu
	.set noreorder
	.include "a.inc"
	twice $t0
	.ifdef from_a
	twice $t1
	.endif
%%%%
	.macro twice rd
	.rept 2
	addiu \rd, \rd, 1
	.endr
	.endm
from_a = 1
