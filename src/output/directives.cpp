// Placeholder until this subsystem is built.
#include "output/directives.h"

Status dir_byte(AsmState&, bool) { return ST_FAIL; }
Status size_hword(AsmState&) { return ST_FAIL; }
Status size_word(AsmState&) { return ST_FAIL; }
Status dir_hword(AsmState&) { return ST_FAIL; }
Status dir_word(AsmState&) { return ST_FAIL; }
Status dir_org(AsmState&) { return ST_FAIL; }
Status dir_block(AsmState&, bool) { return ST_FAIL; }
Status dir_wantsize(AsmState&, bool) { return ST_FAIL; }
Status dir_file(AsmState&, bool) { return ST_FAIL; }
