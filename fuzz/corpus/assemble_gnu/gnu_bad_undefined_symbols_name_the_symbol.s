# syntax:gnu
	.set noreorder
	beq $0,$0,nowhere
	nop
	.word elsewhere
