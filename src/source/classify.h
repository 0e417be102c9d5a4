// Classification of a statement's first word.
#pragma once

#include <optional>

#include "common/asm_state.h"

// The kind of statement that the word token begins; may read one more token
// (the equ test).
StatementKind classify_statement(AsmState& s, const char* token);
// Reads the next token: true when it is "equ", false for another token or
// the end of the text, none at the end of the line or after a scanner
// failure.
std::optional<bool> next_is_equ(AsmState& s);
