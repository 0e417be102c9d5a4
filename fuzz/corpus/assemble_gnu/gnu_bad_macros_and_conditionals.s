# syntax:gnu
	.set noreorder
	.macro need a:req
	addiu $t0, $t0, \a
	.endm
	need
	.if later
	nop
	.endif
later = 1
	.endif
	.else
	.elseif 1
	.exitm
	.purgem nosuch
	.rept -1
	nop
	.endr
	.endr
	.endm
	.error "stop here"
	.warning "and here"
	.print "printed"
	.irp
	.endr
	.macro open
	nop
