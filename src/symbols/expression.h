// The integer expression language and its evaluator.
#pragma once

#include <optional>
#include <string>

#include "common/asm_state.h"

// What the character-sequence rules and the evaluation say of a text.
enum class ExprStatus : int8_t { Ok, BadChar, BadSequence, Paren, BadDigit, Empty, DivZero };

inline constexpr ExprStatus EX_OK = ExprStatus::Ok;
inline constexpr ExprStatus EX_BAD_CHAR = ExprStatus::BadChar;
inline constexpr ExprStatus EX_BAD_SEQUENCE = ExprStatus::BadSequence;
inline constexpr ExprStatus EX_PAREN = ExprStatus::Paren;
inline constexpr ExprStatus EX_BAD_DIGIT = ExprStatus::BadDigit;
inline constexpr ExprStatus EX_EMPTY = ExprStatus::Empty;
inline constexpr ExprStatus EX_DIV_ZERO = ExprStatus::DivZero;

// The value of the expression text, read as one number or one name first,
// then as tokens; none on failure, after the
// messages the failure calls for (an unbalanced parenthesis, a division by
// zero, a run of more than 255 name characters, and, once a division by zero
// has been seen, one for every operand of an operator).
std::optional<int32_t> evaluate_expression(AsmState& s, const char* text);
// The first case of the evaluation: the value of an expression of `length`
// characters that is one name of a symbol or one number ("$" hexadecimal,
// "%" binary, else decimal), with or without a minus in front. False, with
// nothing evaluated, for any other text and for a minus while the division
// flag is set (whose evaluation prints).
bool evaluate_number_or_name(const AsmState& s, const char* text, size_t length, int32_t& value);
// The value of an expression of `length` characters whose tokens read as
// written (each name a symbol, each number in the digits of its radix, every
// parenthesis paired), evaluated without printing. False for any other text,
// for a division by zero, and for every text once the division flag is set.
bool evaluate_as_written(const AsmState& s, const char* text, size_t length, int32_t& value);
// The value of an expression whose evaluation prints nothing and succeeds:
// evaluate_number_or_name, then evaluate_as_written.
inline bool try_evaluate(const AsmState& s, const char* text, size_t length, int32_t& value) {
  return evaluate_number_or_name(s, text, length, value) ||
         evaluate_as_written(s, text, length, value);
}
// evaluate_expression past its first case, for a text of `length`
// characters that is not one number or one name.
std::optional<int32_t> evaluate_compound(AsmState& s, const char* text, size_t length);
// Replaces names of labels and constants by "$" and eight hex digits.
Status substitute_symbols(AsmState& s, const char* text, std::string& out);
// Tests the substituted text character by character against the follow
// table (which character may follow which, which may start and which may
// end it), then the depth of its parentheses.
ExprStatus check_expression(const char* text, int length);
