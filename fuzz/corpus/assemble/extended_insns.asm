; --extended
t1 equ 5
a equ 3
start: add.s f1, f3, f5
 c.ngle.d f31, f0
 round.w.s f1,f3
 cvt.d.l f2, f4
 jr ra
 lw t0, -4(sp)
 addu v0, t1, zero
 syscall
 break
 teq a0, a1
 jalr t9
 sdc1 f3, 4(a1)
 mfc1 v0, f12
 dmtc1 s8, f31
 bc1t start
