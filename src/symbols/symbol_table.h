// The label and constant tables, sharing one name space.
#pragma once

#include <string_view>

#include "common/asm_state.h"

// Whether the name is a label (or a constant).
bool is_label(const AsmState& s, std::string_view name);
bool is_constant(const AsmState& s, std::string_view name);
// The value of a label that is present.
int32_t label_value(const AsmState& s, std::string_view name);
// find_symbol past its quick test: `constant` and `label` tell which tables
// may hold the name.
bool find_symbol_indexed(const AsmState& s, std::string_view name, bool constant, bool label,
                         int32_t& value);
// Finds a name among the constants and then the labels: true with its
// value when either table holds it.
inline bool find_symbol(const AsmState& s, std::string_view name, int32_t& value) {
  const bool constant = s.symbols.constants.index.may_hold(name);
  const bool label = s.symbols.labels.index.may_hold(name);
  return (constant || label) && find_symbol_indexed(s, name, constant, label, value);
}
// True when either table holds the name.
bool has_symbol(const AsmState& s, std::string_view name);
// False when neither table can hold the name, by its first byte and length
// alone (has_symbol and find_symbol then say no); true when one may.
inline bool may_be_symbol(const AsmState& s, std::string_view name) {
  return s.symbols.labels.index.may_hold(name) || s.symbols.constants.index.may_hold(name);
}
// False when no name of either table has the shape of a register number,
// "r" and one or two more bytes or a digit and at most one more: then
// may_be_symbol says no for every such text.
inline bool may_be_register_name(const AsmState& s) {
  return s.symbols.labels.register_like || s.symbols.constants.register_like;
}
// Empties both tables (the start of pass 2).
void clear_symbols(AsmState& s);
// Removes the final ":" from token in place, then enters the label.
// ST_DONE, ST_DUPLICATE or ST_FAIL (table full).
Status add_label(AsmState& s, char* token, int32_t value);
// Reports the result of adding the symbol named in s.scan.token: ST_DONE when it
// was entered, else ST_FAIL after the message for a full table or for a name
// already defined.
Status report_definition(AsmState& s, Status status, const char* full_message);
// Pass-2 handler of a label statement in s.scan.token.
Status define_label(AsmState& s);
// Whether a table has no room for another row: the default language holds
// SYMBOL_CAPACITY rows in each, the extended one as many as memory allows.
bool table_full(const AsmState& s, const SymbolTable& table);
// Appends a row to a table and its index; the caller has checked for room
// and duplicates.
void append_symbol(SymbolTable& table, std::string_view name, int32_t value);
