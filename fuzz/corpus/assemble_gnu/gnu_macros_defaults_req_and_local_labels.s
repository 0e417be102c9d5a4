# syntax:gnu --symbols
	.set noreorder
	.macro addk rd:req, rs=$0, k=1
	addiu \rd, \rs, \k
	.endm
	.macro countdown rd, n=3
	addiu \rd, $0, \n
.Lloop\@:
	addiu \rd, \rd, -1
	bnez \rd, .Lloop\@
	nop
	.endm
start:	addk $t0
	addk $t1, $t0
	addk $t2 $t1 5
	countdown $t3
	countdown $t4, 9
	.data
	.macro words v, w
	.word \v, (\v)+1
	.ifnb \w
	.half \w
	.endif
	.endm
table:	words 7
	words start, 3
