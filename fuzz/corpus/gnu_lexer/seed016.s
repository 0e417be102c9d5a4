#line 5 "no.S"
