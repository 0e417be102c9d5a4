# syntax:gnu
	no3
	.section< <.section .text.z,"ax"
	.byte 3,2+3
	.secni:o zz,"a"
	.bnoreor$0,1b
	nop
	.endzxt.z,"ax"
	.byte 2,2+3
	.secni:reqz,"a"
	.b.bnoreorder
k(= 6
	.set j, {*2
	.equ m, j+2
	.enoreorder
k(= 6
	.set$fp k*2
	.equ m, j+1
	.equiv n, 3
	.k 0,0
1ž:	!ne $t0,$0,1f
	nop
1:	beq $0,$0,1b
	nop
	.endz,"a"
	.b.bnore&&# &&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&syntax:gnu
	.se00	frob $# sori $t0t0
	Òq$t1,-1
	addi: &&&&&&&&&&&&&&&&&&&&&&&n&&&&&&&&&&&&&&&&&&&&&&o

mai,35000	f,m,&