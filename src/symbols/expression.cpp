// Placeholder until this subsystem is built.
#include "symbols/expression.h"

int32_t evaluate_expression(AsmState& s, const char*) { s.operand_error = ST_FAIL; return 0; }
Status substitute_symbols(AsmState&, const char*, std::string&) { return ST_FAIL; }
ExprStatus check_expression(const char*, int) { return EX_EMPTY; }
int32_t evaluate_range(AsmState&, const char*, int, int, bool, ExprStatus&) { return 0; }
int32_t digit_value(char) { return -1; }
int16_t index_in_set(char, const char*) { return -1; }
