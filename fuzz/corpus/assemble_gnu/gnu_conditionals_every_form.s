# syntax:gnu
	.set noreorder
k = 5
	.equ flag, 1
here:	nop
	.if k > 3
	addiu $t0, $t0, k
	.elseif k > 1
	break
	.else
	break
	.endif
	.ifdef flag
	nop
	.endif
	.ifndef never
	ori $t1, $t1, 1
	.else
	frob $t1
	.endif
	.ifeq k-5
	nop
	.endif
	.ifne here-here
	break
	.elseif 0
	break
	.endif
	.ifb
	nop
	.endif
	.ifnb x
	nop
	.endif
	.if 0
	.if 1
	break
	.endif
	.rept 3
	break
	.endr
	.endif
