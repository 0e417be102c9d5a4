# syntax:gnu
	nop
	.section .text.z,"ax"
	.byte 1,2,3
	.section zz,"a"
	.byte 4
