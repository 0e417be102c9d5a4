// Data and layout directives.
#pragma once

#include "common/asm_state.h"

// Each handler works on the one shared AsmState and reports through its Status; some also take an
// emit flag.
Status dir_byte(AsmState& s, bool emit);
Status size_hword(AsmState& s);
Status size_word(AsmState& s);
Status dir_hword(AsmState& s);
Status dir_word(AsmState& s);
Status dir_org(AsmState& s);
Status dir_block(AsmState& s, bool emit);
Status dir_wantsize(AsmState& s, bool emit);
Status dir_file(AsmState& s, bool emit);
