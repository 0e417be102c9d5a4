a: .word 1, 2 # c
.ascii "x\n\101\x41"
