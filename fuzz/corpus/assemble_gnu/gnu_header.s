# syntax:gnu --checksum to:d
	.v64header
	.romname "GNU FUZZ"
	.set noreorder
loop:	b loop
	nop
	.incbin "d.bin",2
%%%%
%%%%
%%%%
0123456789
