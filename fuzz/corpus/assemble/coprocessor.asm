cop0 0
cop1 1
cop2 $1FFFFFF
mfc0 r1,r12
mtc0 r1,r12
dmfc0 r2,r14
cfc1 r1,r31
ctc1 r1,r31
eret
sync
tlbp
tlbr
tlbwi
tlbwr
nop
