nor rd,rs,$0
