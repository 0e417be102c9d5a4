$gp $sp
