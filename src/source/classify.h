// Classification of a statement's first word.
#pragma once

#include "common/asm_state.h"

// The kind of statement that the word token begins; may read one more token
// (the equ test).
StatementKind classify_statement(AsmState& s, const char* token);
// Reads the next token: 1 when it is "equ", 0 for another token or the end of
// the text, ST_FAIL at the end of the line or after a scanner failure.
Status next_is_equ(AsmState& s);
