; inc:~0
.include "~0.tmp"
nop

%%%%
.byte 2
