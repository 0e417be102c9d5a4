; bin:~1
.file "./~1.tmp"
.align4

%%%%

%%%%

%%%%
ab