# syntax:gnu inc:~0
	nop
	.include "~0.tmp"
	.incbin "missing.bin"
%%%%
	frob $t0
