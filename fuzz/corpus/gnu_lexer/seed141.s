addi -1
