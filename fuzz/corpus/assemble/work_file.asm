.file "~0.tmp"
.align4
.include "a.inc"

%%%%
.byte 1
