sub rd,$0,rs
