.byte 1
.include "a.inc"
.byte 4

%%%%
.byte 2
.byte 3
