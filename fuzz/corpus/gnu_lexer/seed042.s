$zero $at $v0-$v1 $a0-$a3
