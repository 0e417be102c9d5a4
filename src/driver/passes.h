// Passes 2 and 3: the statement loops and their dispatch.
#pragma once

#include "common/asm_state.h"

// ST_DONE at the end of the text, ST_FAIL when a statement failed.
Status run_pass2(AsmState& s, const char* text);
// ST_OK at the end of the text (after the closing fill), ST_FAIL otherwise.
Status run_pass3(AsmState& s, const char* text);
Status load_and_run_pass2(AsmState& s);
Status load_and_run_pass3(AsmState& s);
