lw r1,-4(r29)
sw r1,8(r29)
lb r2,(r3)
lbu r2,0(r3)
lh r4,2(29)
lhu r4,table(r0)
ld r5,16(sp)
sd r5,8(r29)xyz
lwc1 r1,0(r2)
swc2 r3,4(r4)
cache 65535,0(r1)
ll r1,0(r2)
sc r1,0(r2)
table: .word 1
