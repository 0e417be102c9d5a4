# syntax:gnu --depfile
	.set noreorder
k = 5
	.set j, k*2
	.equ m, j+1
	.equiv n, 3
	.globl f
	.ent f
	.type f,@function
f:	.frame $sp,0,$ra
	.mask 0,0
	.fmask 0,0
1:	bne $t0,$0,1f
	nop
1:	beq $0,$0,1b
	nop
	.end f
	.size f,.-f
.Lx:	.word k,j,m,n,.Lx,1b,f
	.set push
	.set noat
	addu $at,$at,$at
	.set pop
	.set mips3
	.set nomacro
	.set macro
	.extern q
	.local r
