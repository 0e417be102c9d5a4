add r1,r2,r3
addu 4 5 6
sub r31,r0,$1F
and r1, r2, r3 ; comment
or r4,r5,r6
nor r7,r8,r9
xor r1,r1,r1
slt r1,r2,r3
sltu r1,r2,r3
