// Placeholder until this subsystem is built.
#include "symbols/symbol_table.h"

Status is_label(const AsmState&, std::string_view) { return ST_FAIL; }
Status is_constant(const AsmState&, std::string_view) { return ST_FAIL; }
int32_t label_value(const AsmState&, std::string_view) { return 0; }
int32_t constant_value(const AsmState&, std::string_view) { return 0; }
void clear_symbols(AsmState&) {}
Status add_label(AsmState&, char*, int32_t) { return ST_FAIL; }
Status define_label(AsmState&) { return ST_FAIL; }
void append_symbol(SymbolTable&, std::string_view, int32_t) {}
