# syntax:gnu
	.include "a.inc"
	.incbin "d.bin"
	.incbin "d.bin",2
	.incbin "d.bin",1,2
	.word from_include

%%%%
from_include:	.word 0x11223344
%%%%
	.byte 7
%%%%
ABCDE