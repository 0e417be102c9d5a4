addiu rt,$0,v
