; to:a
.include "a.inc"

%%%%
.word 2
