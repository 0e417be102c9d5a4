// The integer expression language and its evaluator.
#pragma once

#include <string>

#include "common/asm_state.h"

enum ExprStatus : int16_t {
  EX_OK = 1,
  EX_BAD_CHAR = -1,
  EX_BAD_SEQUENCE = -2,
  EX_PAREN = -3,
  EX_BAD_DIGIT = -4,
  EX_EMPTY = -5,
  EX_DIV_ZERO = -6,
};

// The value of the expression text; on failure 0 with s.operand_error =
// ST_FAIL, after the diagnostics the failure calls for.
int32_t evaluate_expression(AsmState& s, const char* text);
// The value of an expression of `length` characters at text that is one
// name of a symbol or one number ("$" hexadecimal, "%" binary or decimal),
// with or without a minus in front, when evaluate_expression would give it
// without printing anything or failing; false for any other text. A minus
// splits the text into an empty left side, worth 0, and the rest; with the
// division flag set each side prints its message, so such a text is left
// to the full evaluation.
bool evaluate_plain(const AsmState& s, const char* text, size_t length, int32_t& value);
// The value of a well-formed expression of `length` characters, evaluated
// from its tokens as written, as evaluate_expression would give it without
// printing anything or failing; false for any other text, and for every
// text once a division by zero has been seen.
bool evaluate_direct(const AsmState& s, const char* text, size_t length, int32_t& value);
// evaluate_plain, and where it declines evaluate_direct: the value that
// evaluate_expression gives a text without printing anything or failing.
inline bool evaluate_quiet(const AsmState& s, const char* text, size_t length, int32_t& value) {
  return evaluate_plain(s, text, length, value) || evaluate_direct(s, text, length, value);
}
// evaluate_expression for a text of `length` characters that evaluate_plain
// has declined.
int32_t evaluate_declined(AsmState& s, const char* text, size_t length);
// Replaces names of labels and constants by "$" and eight hex digits.
Status substitute_symbols(AsmState& s, const char* text, std::string& out);
// Tests the substituted text against the character-sequence rules.
ExprStatus check_expression(const char* text, int length);
int32_t digit_value(char c);
