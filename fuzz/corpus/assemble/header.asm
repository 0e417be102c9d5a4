.v64header
.romname "MY GAME"
.manufacturer N
.romid "QX"
.romcountry E
nop
