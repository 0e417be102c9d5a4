/* a
b */ li $t0, 0x10; nop
