sltiu $at
