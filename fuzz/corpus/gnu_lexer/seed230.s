or rd,rs,$0
