# syntax:gnu --checksum
	.data
	.byte 1
L1:	.half 2
	.byte 3
L2:	.word L1,L2
	.byte 4
	.dword -1
	.ascii "ab"
	.asciz "c"
	.string "de","f"
	.space 3,7
	.skip 2
	.fill 2,8,-1
	.fill 3,2,0x1234
	.align 3,0xee
	.byte 9
	.balign 4,0x55
	.org 80,0x11
	.float 1.5
	.double -2.25
	.quad 0x123456789
	.short -1
	.int 7
	.long 8
	.hword 9
