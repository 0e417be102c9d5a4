.ascii "abc
.word 1
/* open