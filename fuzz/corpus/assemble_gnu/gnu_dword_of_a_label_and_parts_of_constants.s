# syntax:gnu
	.set noreorder
a:	lui $a0,%hi(0x12345678+4)
	addiu $a0,$a0,%lo(0x12348765)
	lui $a1,%hi(a)
	.data
	.dword a,a+4,-1
