; to:main --symbols
x: .byte 1,2,3,4
