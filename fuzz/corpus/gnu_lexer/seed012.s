# 7 "bar.S" 1 3
