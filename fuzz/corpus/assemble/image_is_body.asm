; to:~1
nop
