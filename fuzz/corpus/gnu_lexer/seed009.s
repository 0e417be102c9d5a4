# 30 "no.S" x
