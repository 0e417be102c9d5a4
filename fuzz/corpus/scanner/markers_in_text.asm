.byte "a»bc"
; … comment 
nop 
.word 1
