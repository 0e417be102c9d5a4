# 40 "foo.S"
