; --checksum --symbols --listing
.v64header
.romname "CHK"
.org $400
entry: j entry
nop
.wantsize $101000
