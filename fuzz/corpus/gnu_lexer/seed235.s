ori rt,$0,v
