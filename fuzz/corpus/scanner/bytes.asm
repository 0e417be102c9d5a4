.byte "AB" 0 -1
.byte 255,-128 ; limits
.byte
.byte later
.align4
later:
