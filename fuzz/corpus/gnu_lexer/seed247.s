used $at without ".set noat"
