# syntax:gnu
	.section mm,"a"
	.byte 1
	.section .b,"aw"
	.byte 2
	.section .aa,"a"
	.byte 3
	.section .zz,"aw"
	.align 3
	.byte 4
	.section .rodata.x,"a"
	.byte 5
	.rdata
	.byte 6
	.section .data.q,"aw"
	.word 7
	.data
	.byte 8
	.section .text.z,"ax"
	nop
	.section .note,""
	.byte 9
	.section .foo
	.byte 10
	.bss
	.space 8
	.section .bss.x,"aw",@nobits
	.space 4
	.text
	.set noreorder
	la_at: j la_at
	nop
