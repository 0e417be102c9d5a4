.hword 65535, -32768
.align4
.word later, -1
nop
later:
