teq r1,r2,1023
tge r1,r2,0
tlt r3,r4,#5
teqi r1,-1
tgei r1,65535
tnei r2,7
break 1048575
syscall #0
