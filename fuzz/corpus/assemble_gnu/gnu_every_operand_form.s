# syntax:gnu --symbols
	.set noreorder
start:	addiu $t0,$t1,-5
	lw $t0,($sp)
	lw $t0,%lo(d)($t1)
	lui $t0,%hi(d)
	beq $t0,$0,1f
	nop
1:	j start
	nop
	mfc0 $t0,$12
	eret
	break 3
	break 1,2
	syscall 99
	dsll $t0,$t1,40
	c1 0x38
	sdc1 $f2,8($sp)
	jalr $t9
	jalr $t0,$t9
	b 1b
	move $t0,$t1
	addu $t0,$t1
	neg $t2
	div $0,$t0,$t1
	teq $3,$2,5
	cache 31,4($t0)
	lw $t0,40($0)
	lh $t1,1000
	cfc1 $t0,$31
	add.s $f0,$f1,$f2
	ll $t0,0($t1)
	scd $t0,8($t1)
	sync
	tgeiu $t0,5
	ori $t0,$t0,0xffff
	addiu $t0,$t0,40000
	.data
d:	.word 1,2,start,d-d
