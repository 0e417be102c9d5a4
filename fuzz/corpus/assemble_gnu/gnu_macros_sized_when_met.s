# syntax:gnu to:a
	.set noreorder
K1 = 0x12345678
start:	li $t0,K1
	li $t1,KB
	li $t2,start
	li $t3,-1
	li $t4,0x8000
	dli $t5,0x123456789abc
	la $t0,d+8
	la $t1,4($t2)
	la $t2,K1($t2)
	lw $t0,d
	sw $t1,d+4($t2)
	lh $t0,0x12345
	lwc1 $f2,d
	blt $t0,$t1,start
	nop
	bgeu $t0,5,1f
	nop
	ble $t0,0x7fffffff,start
	nop
1:	abs $t0,$t1
	mul $t0,$t1,$t2
	mul $t0,$t1,100000
	and $t0,$t1,0xffffffff
	sub $t0,5
	addu $t0,$t1
	sll $t0,2
	nor $t0,$t1,7
	beqz $t0,start
	move $t1,$t2
	bal start
	not $t0
	jalr $t9
	nop
	.set noat
	lw $at,d
	li $t0,K1
	.set at
KB = 0x23456
	.data
d:	.word 1,2,3
