# syntax:gnu
	.include "missing.s"
