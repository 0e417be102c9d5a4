// The integer expression evaluator. An expression is one token: its names are
// replaced by their values in hexadecimal, the result is checked against the
// character-sequence rules, and a text that passes is evaluated by splitting
// it at its loosest operator. All arithmetic wraps modulo 2^32.
#include "symbols/expression.h"

#include <array>
#include <cstring>
#include <string_view>

#include "source/scanner.h"
#include "symbols/symbol_table.h"

namespace {

// Applies a binary operator, evaluating its operands in the order the
// operator asks for: left first, except for "*" and "/", whose right operand
// comes first; a division by zero evaluates no left operand.
template <class Left, class Right>
int32_t apply_operator(AsmState& s, char op, Left left, Right right, ExprStatus& status) {
  uint32_t result = 0;
  switch (op) {
    case '|': {
      uint32_t a = left();
      result = a | right();
      break;
    }
    case '&': {
      uint32_t a = left();
      result = a & right();
      break;
    }
    case '+': {
      uint32_t a = left();
      result = a + right();
      break;
    }
    case '-': {
      uint32_t a = left();
      result = a - right();
      break;
    }
    case '/': {
      int32_t divisor = static_cast<int32_t>(right());
      if (divisor == 0) {
        s.div_zero_seen = true;
        status = EX_DIV_ZERO;
        return 0;
      }
      int32_t dividend = static_cast<int32_t>(left());
      // The one quotient that does not fit wraps: -2147483648 / -1.
      result = divisor == -1 ? 0u - static_cast<uint32_t>(dividend)
                             : static_cast<uint32_t>(dividend / divisor);
      break;
    }
    case '*': {
      uint32_t b = right();
      result = left() * b;
      break;
    }
  }
  return static_cast<int32_t>(result);
}

// The longest run of name characters that substitution accepts.
constexpr size_t MAX_NAME_RUN = 255;

// Character classes of the check, one bit each.
enum CharClass : uint8_t {
  CC_ALPHABET = 1 << 0,    // may stand in a checked text at all
  CC_OPERATOR = 1 << 1,    // | & - + * /
  CC_HEX = 1 << 2,         // 0-9 A-F a-f
  CC_NOT_FIRST = 1 << 3,   // ) | & + * /
  CC_NOT_LAST = 1 << 4,    // ( | & + - * / % $
  CC_NOT_BINARY = 1 << 5,  // 2-9 A-F a-f: a digit radix 2 does not allow
  CC_LETTER = 1 << 6,      // A-F a-f: a digit radix 10 does not allow
  CC_NAME = 1 << 7,        // codes 48..122: part of a name run
};

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> classes{};
  auto mark = [&classes](const char* set, uint8_t bit) {
    for (const char* p = set; *p; ++p) classes[static_cast<uint8_t>(*p)] |= bit;
  };
  mark("()|&-+*/0123456789ABCDEFabcdef%$", CC_ALPHABET);
  mark("|&-+*/", CC_OPERATOR);
  mark("0123456789ABCDEFabcdef", CC_HEX);
  mark(")|&+*/", CC_NOT_FIRST);
  mark("(|&+-*/%$", CC_NOT_LAST);
  mark("23456789ABCDEFabcdef", CC_NOT_BINARY);
  mark("ABCDEFabcdef", CC_LETTER);
  for (int code = 48; code <= 122; ++code) classes[code] |= CC_NAME;
  return classes;
}

constexpr std::array<uint8_t, 256> CLASSES = make_classes();

// The value of each hexadecimal digit; 255 for any other byte.
constexpr std::array<uint8_t, 256> DIGIT_VALUES = [] {
  std::array<uint8_t, 256> digits{};
  for (int c = 0; c < 256; ++c) {
    digits[c] = c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
                : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
                                       : 255;
  }
  return digits;
}();

// The number a run of digits gives in the radix of its prefix: "$"
// hexadecimal, "%" binary, else decimal. False when a byte is no digit of
// that radix.
bool run_number(const char* run, const char* end, char prefix, uint32_t& number) {
  const uint32_t radix = prefix == '$' ? 16 : prefix == '%' ? 2 : 10;
  uint32_t result = 0;
  for (const char* p = run; p < end; ++p) {
    const uint32_t digit = DIGIT_VALUES[static_cast<uint8_t>(*p)];
    if (digit >= radix) return false;
    result = result * radix + digit;
  }
  number = result;
  return true;
}

inline bool has_class(char c, uint8_t bits) {
  return (CLASSES[static_cast<uint8_t>(c)] & bits) != 0;
}

inline bool is_name_char(char c) { return has_class(c, CC_NAME); }

// Appends "$" and the eight upper-case hexadecimal digits of a value.
void append_hex(std::string& out, int32_t value) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  char text[9];
  uint32_t bits = static_cast<uint32_t>(value);
  text[0] = '$';
  for (int i = 8; i >= 1; --i, bits >>= 4) text[i] = DIGITS[bits & 0xF];
  out.append(text, sizeof text);
}

// The value of a literal range: "$" hexadecimal, "%" binary, else decimal.
// Every character adds its digit value, -1 for a non-digit.
int32_t literal_value(const char* text, int first, int last) {
  if (first > last) return 0;
  uint32_t radix = 10;
  int i = first;
  if (text[first] == '$') {
    radix = 16;
    ++i;
  } else if (text[first] == '%') {
    radix = 2;
    ++i;
  }
  uint32_t value = 0;
  for (; i <= last; ++i) value = value * radix + static_cast<uint32_t>(digit_value(text[i]));
  return static_cast<int32_t>(value);
}

// True when the range begins with "(" and its partner is the range's last
// character, so the pair encloses the whole range.
bool enclosed(const char* text, int first, int last) {
  if (first >= last || text[first] != '(') return false;
  int depth = 1;
  for (int k = first + 1; k <= last; ++k) {
    if (text[k] == '(') {
      ++depth;
    } else if (text[k] == ')' && --depth == 0) {
      return k == last;
    }
  }
  return false;
}

// The split point of a range: the first depth-0 occurrence of the loosest
// operator present, in the order | & + - / *; -1 when there is none.
int split_point(const char* text, int first, int last) {
  static constexpr char ORDER[] = "|&+-/*";
  int found[6] = {-1, -1, -1, -1, -1, -1};
  int depth = 0;
  for (int k = first; k <= last; ++k) {
    char c = text[k];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && has_class(c, CC_OPERATOR)) {
      int rank = index_in_set(c, ORDER);
      if (found[rank] < 0) found[rank] = k;
      if (rank == 0) return k;
    }
  }
  for (int position : found) {
    if (position >= 0) return position;
  }
  return -1;
}

// The evaluation by ranges, done on the tokens of the checked text: each
// number, operator and parenthesis is found once, numbers get their values
// once and a parenthesized group is passed over in one step. The ranges,
// the order of the steps and the messages are those of evaluate_range.
struct ExprToken {
  char kind;      // '#' a number, an operator character, '(' or ')'
  int16_t match;  // for a parenthesis, the index of its partner
  int32_t value;  // for a number
};

constexpr int MAX_EXPR_TOKENS = 256;

// The operator order of split_point: rank 0 is the loosest.
constexpr std::array<int8_t, 256> make_ranks() {
  std::array<int8_t, 256> ranks{};
  for (auto& rank : ranks) rank = -1;
  const char order[] = "|&+-/*";
  for (int i = 0; i < 6; ++i) ranks[static_cast<uint8_t>(order[i])] = static_cast<int8_t>(i);
  return ranks;
}

constexpr std::array<int8_t, 256> RANKS = make_ranks();

// Splits a checked text into tokens; false when it has more than the array
// holds, or when a ")" comes before its "(" (which the check lets pass, and
// the ranges treat as depth below zero).
bool tokenize(const char* text, int length, ExprToken* tokens, int& count) {
  int open[MAX_EXPR_TOKENS];
  int depth = 0;
  count = 0;
  for (int i = 0; i < length;) {
    if (count == MAX_EXPR_TOKENS) return false;
    ExprToken& token = tokens[count];
    const char c = text[i];
    if (c == '(') {
      token.kind = c;
      open[depth++] = count;
      ++i;
    } else if (c == ')') {
      if (depth == 0) return false;
      token.kind = c;
      const int partner = open[--depth];
      token.match = static_cast<int16_t>(partner);
      tokens[partner].match = static_cast<int16_t>(count);
      ++i;
    } else if (RANKS[static_cast<uint8_t>(c)] >= 0) {
      token.kind = c;
      ++i;
    } else {
      int end = i;
      while (end < length && text[end] != '(' && text[end] != ')' &&
             RANKS[static_cast<uint8_t>(text[end])] < 0) {
        ++end;
      }
      token.kind = '#';
      token.value = literal_value(text, i, end - 1);
      i = end;
    }
    ++count;
  }
  return true;
}

// The first token of the loosest operator outside parentheses, or -1.
int split_token(const ExprToken* tokens, int first, int last) {
  int found[6] = {-1, -1, -1, -1, -1, -1};
  for (int k = first; k <= last; ++k) {
    const char kind = tokens[k].kind;
    if (kind == '(') {
      k = tokens[k].match;
      continue;
    }
    if (kind == '#') continue;
    const int rank = RANKS[static_cast<uint8_t>(kind)];
    if (rank == 0) return k;
    if (found[rank] < 0) found[rank] = k;
  }
  for (int position : found) {
    if (position >= 0) return position;
  }
  return -1;
}

int32_t evaluate_tokens(AsmState& s, const ExprToken* tokens, int first, int last, bool is_operand,
                        ExprStatus& status) {
  while (first < last && tokens[first].kind == '(' && tokens[first].match == last) {
    ++first;
    --last;
  }
  if (is_operand && s.div_zero_seen) {
    diagnose(s, "Divison by zero error BEFORE line %ld! ;)", static_cast<long>(s.line_number));
    return 0;
  }
  const int k = first <= last ? split_token(tokens, first, last) : -1;
  // Without an operator the range is one number, or empty before a minus.
  if (k < 0) return first <= last ? tokens[first].value : 0;

  auto left = [&] {
    return static_cast<uint32_t>(evaluate_tokens(s, tokens, first, k - 1, true, status));
  };
  auto right = [&] {
    return static_cast<uint32_t>(evaluate_tokens(s, tokens, k + 1, last, true, status));
  };
  return apply_operator(s, tokens[k].kind, left, right, status);
}

// One operator applied to the values of its sides; false for a division
// by zero.
bool combine(char op, uint32_t a, uint32_t b, uint32_t& value) {
  switch (op) {
    case '|':
      value = a | b;
      break;
    case '&':
      value = a & b;
      break;
    case '+':
      value = a + b;
      break;
    case '-':
      value = a - b;
      break;
    case '*':
      value = a * b;
      break;
    case '/': {
      const auto divisor = static_cast<int32_t>(b);
      if (divisor == 0) return false;
      const auto dividend = static_cast<int32_t>(a);
      value = divisor == -1 ? 0u - a : static_cast<uint32_t>(dividend / divisor);
      break;
    }
  }
  return true;
}

// The value of the split evaluation on tokens, for a text whose check has
// passed, while no division by zero has been seen: nothing is printed then,
// unless a division by zero occurs, which makes it give up (false).
bool value_of_tokens(const ExprToken* tokens, int first, int last, uint32_t& value) {
  // Two numbers and the operator between them, the usual expression.
  if (last - first == 2 && tokens[first].kind == '#' && tokens[last].kind == '#') {
    return combine(tokens[first + 1].kind, static_cast<uint32_t>(tokens[first].value),
                   static_cast<uint32_t>(tokens[last].value), value);
  }
  while (first < last && tokens[first].kind == '(' && tokens[first].match == last) {
    ++first;
    --last;
  }
  const int k = first <= last ? split_token(tokens, first, last) : -1;
  if (k < 0) {
    value = first <= last ? static_cast<uint32_t>(tokens[first].value) : 0;
    return true;
  }
  uint32_t a = 0;
  uint32_t b = 0;
  if (!value_of_tokens(tokens, first, k - 1, a) || !value_of_tokens(tokens, k + 1, last, b)) {
    return false;
  }
  return combine(tokens[k].kind, a, b, value);
}

// Tokens straight from the expression as written, for texts whose
// substitution would certainly pass the check: each name of a symbol is one
// number, any other name run must be the digits of its radix, and every
// neighbour of a token is one the check allows. False for anything else.
bool direct_tokens(const AsmState& s, const char* text, size_t length, ExprToken* tokens,
                   int& count) {
  int open[MAX_EXPR_TOKENS];
  int depth = 0;
  char last = '\0';  // the kind of the token before: '#', an operator, '(', ')' or none
  count = 0;
  for (size_t i = 0; i < length;) {
    if (count == MAX_EXPR_TOKENS) return false;
    ExprToken& token = tokens[count];
    const char c = text[i];
    if (c == '(') {
      if (last == '#' || last == ')') return false;
      token.kind = c;
      open[depth++] = count;
      ++i;
    } else if (c == ')') {
      if (last != '#' && last != ')') return false;
      if (depth == 0) return false;
      token.kind = c;
      const int partner = open[--depth];
      token.match = static_cast<int16_t>(partner);
      tokens[partner].match = static_cast<int16_t>(count);
      ++i;
    } else if (RANKS[static_cast<uint8_t>(c)] >= 0) {
      if (last != '#' && last != ')' && !(c == '-' && (last == '\0' || last == '('))) return false;
      token.kind = c;
      ++i;
    } else {
      if (last == '#' || last == ')') return false;
      const char prefix = (c == '$' || c == '%') ? c : '\0';
      const size_t run = prefix != '\0' ? i + 1 : i;
      size_t end = run;
      while (end < length && is_name_char(text[end])) ++end;
      if (end == run || end - run > MAX_NAME_RUN) return false;
      int32_t symbol = 0;
      if (find_symbol(s, std::string_view(text + run, end - run), symbol)) {
        if (prefix != '\0') return false;
        token.value = symbol;
      } else {
        uint32_t number = 0;
        if (!run_number(text + run, text + end, prefix, number)) return false;
        token.value = static_cast<int32_t>(number);
      }
      token.kind = '#';
      i = end;
    }
    last = tokens[count].kind == '#' ? '#' : tokens[count].kind;
    ++count;
  }
  return count > 0 && (last == '#' || last == ')') && depth == 0;
}

}  // namespace

bool evaluate_plain(const AsmState& s, const char* text, size_t length, int32_t& value) {
  const char* const end = text + length;
  const bool negate = length > 0 && text[0] == '-';
  if (negate && s.div_zero_seen) return false;
  const char* number = negate ? text + 1 : text;
  const char prefix = number < end && (*number == '$' || *number == '%') ? *number : '\0';
  const char* run = prefix != '\0' ? number + 1 : number;
  const size_t run_length = static_cast<size_t>(end - run);
  if (run >= end || run_length > MAX_NAME_RUN) return false;
  for (const char* p = run; p < end; ++p) {
    if (!is_name_char(*p)) return false;
  }
  int32_t symbol = 0;
  if (find_symbol(s, std::string_view(run, run_length), symbol)) {
    // A symbol's value is written in hexadecimal after a prefix of its own,
    // which the check refuses.
    if (prefix != '\0') return false;
    value = negate ? static_cast<int32_t>(0u - static_cast<uint32_t>(symbol)) : symbol;
    return true;
  }
  uint32_t result = 0;
  if (!run_number(run, end, prefix, result)) return false;
  value = static_cast<int32_t>(negate ? 0u - result : result);
  return true;
}

int32_t evaluate_expression(AsmState& s, const char* text) {
  s.operand_error = 0;
  int32_t value = 0;
  const size_t text_length = std::strlen(text);
  if (evaluate_plain(s, text, text_length, value)) return value;
  return evaluate_declined(s, text, text_length);
}

bool evaluate_direct(const AsmState& s, const char* text, size_t length, int32_t& value) {
  // While no division by zero has been seen, a well-formed expression is
  // evaluated from its tokens as written, without substituting and checking.
  if (s.div_zero_seen) return false;
  ExprToken tokens[MAX_EXPR_TOKENS];
  int count = 0;
  uint32_t direct = 0;
  if (!direct_tokens(s, text, length, tokens, count) ||
      !value_of_tokens(tokens, 0, count - 1, direct)) {
    return false;
  }
  value = static_cast<int32_t>(direct);
  return true;
}

int32_t evaluate_declined(AsmState& s, const char* text, size_t text_length) {
  s.operand_error = 0;
  int32_t value = 0;
  if (evaluate_direct(s, text, text_length, value)) return value;

  std::string& sub = s.substituted;
  if (substitute_symbols(s, text, sub) == ST_FAIL) {
    s.operand_error = ST_FAIL;
    return 0;
  }
  int length = static_cast<int>(sub.size());
  ExprStatus status = check_expression(sub.c_str(), length);
  if (status == EX_OK) {
    ExprToken tokens[MAX_EXPR_TOKENS];
    int count = 0;
    if (tokenize(sub.c_str(), length, tokens, count)) {
      value = evaluate_tokens(s, tokens, 0, count - 1, false, status);
    } else {
      value = evaluate_range(s, sub.c_str(), 0, length - 1, false, status);
    }
  }

  long line = static_cast<long>(s.line_number);
  switch (status) {
    case EX_OK:
      return value;
    case EX_PAREN:
      diagnose(s, "Parathensis Error in line %ld!", line);
      break;
    case EX_DIV_ZERO:
      diagnose(s, "Division by zero in line %ld!", line);
      break;
    default:
      break;
  }
  s.operand_error = ST_FAIL;
  return 0;
}

Status substitute_symbols(AsmState& s, const char* text, std::string& out) {
  out.clear();
  const char* p = text;
  while (*p != '\0') {
    if (!is_name_char(*p)) {
      out.push_back(*p++);
      continue;
    }
    const char* run = p;
    while (is_name_char(*p)) ++p;
    size_t length = static_cast<size_t>(p - run);
    if (length > MAX_NAME_RUN) {
      return diagnose(s, "Syntax Error in line %ld!", static_cast<long>(s.line_number));
    }
    int32_t value;
    if (find_symbol(s, std::string_view(run, length), value)) {
      append_hex(out, value);
    } else {
      out.append(run, length);
    }
  }
  return ST_OK;
}

ExprStatus check_expression(const char* text, int length) {
  if (length <= 0) return EX_EMPTY;
  int radix = 10;
  int depth = 0;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (!has_class(c, CC_ALPHABET)) return EX_BAD_CHAR;
    if (i == 0 && has_class(c, CC_NOT_FIRST)) return EX_BAD_SEQUENCE;
    if (i == length - 1 && has_class(c, CC_NOT_LAST)) return EX_BAD_SEQUENCE;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (i == length - 1) break;

    char d = text[i + 1];
    if (c == '(' && has_class(d, CC_NOT_FIRST)) return EX_BAD_SEQUENCE;
    if (c == ')' && !(has_class(d, CC_OPERATOR) || d == ')')) return EX_BAD_SEQUENCE;
    if (has_class(c, CC_OPERATOR)) {
      radix = 10;
      if (has_class(d, CC_OPERATOR) || d == ')') return EX_BAD_SEQUENCE;
    }
    if (c == '%') {
      radix = 2;
      if (d != '0' && d != '1') return EX_BAD_SEQUENCE;
    }
    if (c == '$') {
      radix = 16;
      if (!has_class(d, CC_HEX)) return EX_BAD_SEQUENCE;
    }
    if (has_class(c, CC_HEX)) {
      if (d == '$' || d == '%' || d == '(') return EX_BAD_SEQUENCE;
      if (radix == 2 && has_class(d, CC_NOT_BINARY)) return EX_BAD_DIGIT;
      if (radix == 10 && has_class(d, CC_LETTER)) return EX_BAD_DIGIT;
    }
  }
  return depth == 0 ? EX_OK : EX_PAREN;
}

int32_t evaluate_range(AsmState& s, const char* text, int first, int last, bool is_operand,
                       ExprStatus& status) {
  // Parentheses around the whole range are stripped; the inner range is the
  // same step, operand or not.
  while (enclosed(text, first, last)) {
    ++first;
    --last;
  }

  if (is_operand && s.div_zero_seen) {
    diagnose(s, "Divison by zero error BEFORE line %ld! ;)", static_cast<long>(s.line_number));
    return 0;
  }

  int k = first <= last ? split_point(text, first, last) : -1;
  if (k < 0) return literal_value(text, first, last);

  auto left = [&] {
    return static_cast<uint32_t>(evaluate_range(s, text, first, k - 1, true, status));
  };
  auto right = [&] {
    return static_cast<uint32_t>(evaluate_range(s, text, k + 1, last, true, status));
  };
  return apply_operator(s, text[k], left, right, status);
}

int32_t digit_value(char c) {
  const uint8_t digit = DIGIT_VALUES[static_cast<uint8_t>(c)];
  return digit == 255 ? -1 : digit;
}

int16_t index_in_set(char c, const char* set) {
  for (int16_t i = 0; set[i] != '\0'; ++i) {
    if (set[i] == c) return i;
  }
  return -1;
}
