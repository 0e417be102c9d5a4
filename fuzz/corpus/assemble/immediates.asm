addi r1,r2,-32768
addiu r1,r0,#65535
andi r2,r3,$FF
ori r4,r4,%1010
xori r5,r5,12/2/3
lui r8,$A440
slti r1,r2,-1
sltiu r1,r2,7
