# 12 "file.S"
