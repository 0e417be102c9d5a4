; bin:~0 --listing
.file "~0.tmp"
.align4

%%%%

%%%%

%%%%
xy