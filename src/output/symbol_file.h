// The symbol file: every label and constant with its value, in the simple
// "ADDRESS NAME" form that emulator debuggers read.
#pragma once

#include <string>

#include "common/asm_state.h"

// One line per label and constant, eight upper-case hex digits, a blank and
// the name, sorted by value as an unsigned number; equal values keep the
// order of definition within each table, labels before constants.
std::string symbol_file_text(const AsmState& s);

// Writes the symbol file. ST_OK, or ST_FAIL after a message.
Status write_symbol_file(AsmState& s, const std::string& path);
