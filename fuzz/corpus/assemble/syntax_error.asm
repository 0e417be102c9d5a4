nop
foo
nop
