nop
.include "main.asm"
