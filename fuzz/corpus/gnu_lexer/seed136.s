a: .word 1 # comment ; not a statement
