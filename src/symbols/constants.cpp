// Constant definitions: NAME equ EXPR enters NAME with the value of EXPR,
// once its value has passed the range of a branch displacement (with
// --extended, once it has evaluated).
#include "symbols/constants.h"

#include "assemble/operands.h"
#include "source/scanner.h"
#include "symbols/expression.h"
#include "symbols/symbol_table.h"

Status add_constant(AsmState& s, const char* name, const char* expression) {
  if (is_label(s, name)) return ST_DUPLICATE;
  if (is_constant(s, name)) return ST_DUPLICATE;
  if (table_full(s, s.symbols.constants)) return ST_FAIL;
  // The row is counted only after its expression is evaluated, so the
  // expression cannot refer to the constant it defines.
  // One that fails to evaluate stands for 0.
  const int32_t value = evaluate_expression(s, expression).value_or(0);
  append_symbol(s.symbols.constants, name, value);
  return ST_DONE;
}

namespace {

// Whether a constant may hold the value of its expression. It must evaluate;
// the default language also wants the value to fit a branch displacement,
// for which a bare label name gives its distance from the instruction that
// would follow. The extended language takes every 32-bit value.
bool constant_value_fits(AsmState& s, const char* expression) {
  if (s.extended) return evaluate_expression(s, expression).has_value();
  return parse_operand(s, expression, OP_RELATIVE).ok();
}

}  // namespace

Status define_constant(AsmState& s) {
  char expression[TOKEN_SIZE];
  Token token = next_token(s, expression);
  // A missing expression fails without a message; a scanner failure has
  // printed its own.
  if (token != TK_WORD && token != TK_STRING) return ST_FAIL;

  const bool fits = constant_value_fits(s, expression);
  long line = static_cast<long>(s.scan.line_number);
  if (!fits) {
    return diagnose(s, "Error in line %ld : Constant value >%s< not of required size/type!", line,
                    expression);
  }

  Status status = add_constant(s, s.scan.token, expression);
  return report_definition(s, status, "Unable to create constant entry!");
}
