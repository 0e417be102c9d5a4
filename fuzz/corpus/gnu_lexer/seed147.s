addiu rt,$0,-1
