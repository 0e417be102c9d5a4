# syntax:gnu
	.space 8
	.org 4
