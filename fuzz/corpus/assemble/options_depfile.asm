; --depfile --symbols
.include "a.inc"
.file "d.bin"
.include "b.inc"

%%%%
.byte 1
.include "b.inc"

%%%%
.byte 2

%%%%
Z