# syntax:gnu
	.set noreorder
	b x
	li $t0,0x12345678
	j x
	li $t0,5
x:	jr $ra
	abs $t0,$t1
