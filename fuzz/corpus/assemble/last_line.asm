.org 4
.romname "X"
.v64header
.byte 1