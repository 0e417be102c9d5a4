; as:~1
; no .include here
nop
.word 1
