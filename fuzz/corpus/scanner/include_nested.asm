start: .include "a.inc"
.word start

%%%%
nop
.include "b.inc"
nop

%%%%
inner: .word inner
