# syntax:gnu
	.set noreorder
	lw $t0,($t1
	lw $t0,4($t1)x
	addiu $t0,$t1
	.foo 1
	ori $t0,$t1,-1
	addiu $t0,$t0,70000
	frob $t0
	.equiv q,1
	.equiv q,2
x:
x:
