macro used $at after ".set noat"
