; as:~0 --listing
.include "a.inc"
nop

%%%%
.word 1
