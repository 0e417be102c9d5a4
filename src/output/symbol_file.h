// The symbol file: every label and constant with its value, in the simple
// "ADDRESS NAME" form that emulator debuggers read.
#pragma once

#include <string>
#include <vector>

#include "common/asm_state.h"

// The symbols of a front end that keeps them outside the state's tables:
// its labels and its constants, each in the order of definition, with their
// final values.
struct SymbolList {
  std::vector<SymbolEntry> labels;
  std::vector<SymbolEntry> constants;
};

// One line per label and constant, eight upper-case hex digits, a blank and
// the name, sorted by value as an unsigned number; equal values keep the
// order of definition within each table, labels before constants.
std::string symbol_file_text(const AsmState& s);
// The same of a front end's list.
std::string symbol_file_text(const SymbolList& list);

// Writes the symbol file: of `list` when given, else of the state's tables.
// ST_OK, or ST_FAIL after a message.
Status write_symbol_file(AsmState& s, const std::string& path, const SymbolList* list = nullptr);
