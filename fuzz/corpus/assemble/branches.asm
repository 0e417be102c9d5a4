start: nop
loop: bgez r1,loop
bgezal r2,start
bltz r3,ahead
blez r4,ahead
bgtz r5,8
beql r1,r2,-4
bnel r1,r2,ahead
bc1t ahead
bc0f loop
bc2tl start
ahead: nop
