// The value of a constant by name, for tests: the assembler itself only
// ever asks for the value of any symbol.
#pragma once

#include <string_view>

#include "common/asm_state.h"
#include "symbols/symbol_table.h"

// The value of the constant called `name`, or 0 when the constant table
// does not hold it. The constants are searched before the labels, so
// find_symbol gives a constant's value.
inline int32_t constant_value(const AsmState& s, std::string_view name) {
  int32_t value = 0;
  return is_constant(s, name) && find_symbol(s, name, value) ? value : 0;
}
