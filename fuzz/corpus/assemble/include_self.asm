.include "a.inc"

%%%%
nop
.include "a.inc"
