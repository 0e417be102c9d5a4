$ra
