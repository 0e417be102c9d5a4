.include "a.inc"

%%%%
nop
bad line here
