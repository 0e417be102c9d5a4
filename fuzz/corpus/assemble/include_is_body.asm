; inc:~1
.byte 1,2,3
.include "~1.tmp"
nop

%%%%
.byte 4
