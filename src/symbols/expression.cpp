// The integer expression evaluator. An expression is one token of numbers,
// names of symbols, the operators | & + - / * and parentheses. It is read
// into tokens and evaluated by splitting each range of tokens at its
// loosest operator. A number or a name alone is the first case; a text whose
// tokens cannot be read as written has its names replaced by their values in
// hexadecimal and is checked character by character first. Which character
// may follow which is one table, FOLLOW_GRID, that the tokens as written and
// the check both read. All arithmetic wraps modulo 2^32.
#include "symbols/expression.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "source/scanner.h"
#include "symbols/symbol_table.h"

namespace {

// The binary operators from the loosest to the tightest: a range of tokens
// splits at the first operator outside parentheses of the loosest kind in it.
constexpr char OPERATORS[] = "|&+-/*";
constexpr int OPERATOR_COUNT = sizeof OPERATORS - 1;

// The rank of each operator byte in OPERATORS; -1 for any other byte.
constexpr std::array<int8_t, 256> RANKS = [] {
  std::array<int8_t, 256> ranks{};
  for (auto& rank : ranks) rank = -1;
  for (int i = 0; i < OPERATOR_COUNT; ++i) {
    ranks[static_cast<uint8_t>(OPERATORS[i])] = static_cast<int8_t>(i);
  }
  return ranks;
}();

inline bool is_operator(char c) { return RANKS[static_cast<uint8_t>(c)] >= 0; }

// The longest run of name characters that substitution accepts.
constexpr size_t MAX_NAME_RUN = 255;

// A name character: the codes 48..122, of which a run is one name or number.
inline bool is_name_char(char c) { return static_cast<uint8_t>(static_cast<uint8_t>(c) - 48) <= 74; }

// The follow table: which character may follow which in an expression, and
// which may start and end one. The check reads it character by character;
// the tokens as written read it token by token, a number standing as a digit
// (the first character of a run is its column, the row after it one of the
// digit rows). A column is the class of the next character, or the end of
// the text; "other" is every byte that a checked text may not hold, letters
// of names beyond A-F included: where it may follow, the check refuses the
// byte itself (EX_BAD_CHAR) and the tokens as written read it as no run. A
// row is what stands before: the start, a character, or a digit of a run,
// whose radix its prefix gives ("$" 16, "%" 2, none 10).
enum FollowColumn : uint8_t {
  FC_OPEN,      // (
  FC_CLOSE,     // )
  FC_MINUS,     // -
  FC_OPERATOR,  // | & + * /
  FC_PERCENT,   // %
  FC_DOLLAR,    // $
  FC_BINARY,    // 0 1
  FC_DECIMAL,   // 2-9
  FC_LETTER,    // A-F a-f
  FC_OTHER,     // any other byte
  FC_END,       // the end of the text
  FOLLOW_COLUMNS
};

enum FollowRow : uint8_t {
  FR_START,
  FR_OPEN,
  FR_CLOSE,
  FR_OPERATOR,  // the minus too
  FR_PERCENT,
  FR_DOLLAR,
  FR_BINARY_RUN,   // a digit after "%"
  FR_DECIMAL_RUN,  // a digit of a run without a prefix
  FR_HEX_RUN,      // a digit after "$"
  FOLLOW_ROWS
};

// A number as written ends where a character that is no name character
// stands, so after one the table is asked only for the columns that the
// three digit rows share (asserted below): any of them stands for it.
constexpr FollowRow FR_NUMBER = FR_DECIMAL_RUN;

// y: may follow. -: may not (EX_BAD_SEQUENCE). r: a digit that the radix of
// the run does not allow (EX_BAD_DIGIT).
constexpr const char* FOLLOW_GRID[FOLLOW_ROWS] = {
    //                   (  )  -  op %  $  01 29 AF other end
    /* start        */ " y  -  y  -  y  y  y  y  y  y     - ",
    /* (            */ " y  -  y  -  y  y  y  y  y  y     - ",
    /* )            */ " -  y  y  y  -  -  -  -  -  -     y ",
    /* - | & + * /  */ " y  -  -  -  y  y  y  y  y  y     - ",
    /* %            */ " -  -  -  -  -  -  y  -  -  -     - ",
    /* $            */ " -  -  -  -  -  -  y  y  y  -     - ",
    /* %-run digit  */ " -  y  y  y  -  -  y  r  r  y     y ",
    /* digit, no $% */ " -  y  y  y  -  -  y  y  r  y     y ",
    /* $-run digit  */ " -  y  y  y  -  -  y  y  y  y     y ",
};

// The column of each byte.
constexpr std::array<FollowColumn, 256> FOLLOW_CLASSES = [] {
  std::array<FollowColumn, 256> classes{};
  for (auto& column : classes) column = FC_OTHER;
  auto mark = [&classes](const char* set, FollowColumn column) {
    for (const char* p = set; *p; ++p) classes[static_cast<uint8_t>(*p)] = column;
  };
  mark("(", FC_OPEN);
  mark(")", FC_CLOSE);
  mark(OPERATORS, FC_OPERATOR);
  mark("-", FC_MINUS);
  mark("%", FC_PERCENT);
  mark("$", FC_DOLLAR);
  mark("01", FC_BINARY);
  mark("23456789", FC_DECIMAL);
  mark("ABCDEFabcdef", FC_LETTER);
  return classes;
}();

inline FollowColumn follow_class(char c) { return FOLLOW_CLASSES[static_cast<uint8_t>(c)]; }

consteval bool is_digit_column(int column) {
  return column == FC_BINARY || column == FC_DECIMAL || column == FC_LETTER;
}

// The grid read into verdicts, and the row that each character leads to: a
// digit to the row of its run's radix, any other character to its own.
struct FollowTable {
  ExprStatus verdict[FOLLOW_ROWS][FOLLOW_COLUMNS];
  FollowRow next[FOLLOW_ROWS][FOLLOW_COLUMNS];
};

consteval FollowTable make_follow_table() {
  // The check stops at a byte of no class, and nothing follows the end: their
  // rows are never read.
  constexpr FollowRow OWN_ROW[FOLLOW_COLUMNS] = {
      FR_OPEN,   FR_CLOSE,  FR_OPERATOR, FR_OPERATOR, FR_PERCENT, FR_DOLLAR,
      FR_NUMBER, FR_NUMBER, FR_NUMBER,   FR_START,    FR_START};
  FollowTable table{};
  for (int row = 0; row < FOLLOW_ROWS; ++row) {
    int column = 0;
    for (const char* p = FOLLOW_GRID[row]; *p; ++p) {
      if (*p == ' ') continue;
      if (column >= FOLLOW_COLUMNS || (*p != 'y' && *p != '-' && *p != 'r')) throw "bad grid";
      table.verdict[row][column] = *p == 'y' ? EX_OK : *p == 'r' ? EX_BAD_DIGIT : EX_BAD_SEQUENCE;
      FollowRow next = OWN_ROW[column];
      if (is_digit_column(column)) {
        next = row == FR_PERCENT ? FR_BINARY_RUN
               : row == FR_DOLLAR ? FR_HEX_RUN
               : row >= FR_BINARY_RUN ? static_cast<FollowRow>(row)
                                      : FR_DECIMAL_RUN;
      }
      table.next[row][column] = next;
      ++column;
    }
    if (column != FOLLOW_COLUMNS) throw "bad grid";
  }
  return table;
}

constexpr FollowTable FOLLOW = make_follow_table();

// The digit rows differ in the digits alone, so that FR_NUMBER may stand for
// a number as written.
consteval bool digit_rows_agree() {
  for (int column = 0; column < FOLLOW_COLUMNS; ++column) {
    if (is_digit_column(column)) continue;
    for (const FollowRow row : {FR_BINARY_RUN, FR_HEX_RUN}) {
      if (FOLLOW.verdict[row][column] != FOLLOW.verdict[FR_NUMBER][column]) return false;
    }
  }
  return true;
}
static_assert(digit_rows_agree());

inline ExprStatus follow_verdict(FollowRow before, FollowColumn column) {
  return FOLLOW.verdict[before][column];
}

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

// The number that the characters from `first` up to `end` give: after a "$"
// hexadecimal, after a "%" binary, else decimal. Each further character adds
// its digit value, -1 for a byte that is no hexadecimal digit. False when a
// character is no digit of the radix.
bool read_number(const char* first, const char* end, uint32_t& number) {
  uint32_t radix = 10;
  const char* p = first;
  if (p < end && (*p == '$' || *p == '%')) radix = *p++ == '$' ? 16 : 2;
  uint32_t value = 0;
  bool digits = true;
  for (; p < end; ++p) {
    const uint32_t digit = DIGIT_VALUES[static_cast<uint8_t>(*p)];
    if (digit >= radix) digits = false;
    value = value * radix + (digit == 255 ? 0xFFFFFFFFu : digit);
  }
  number = value;
  return digits;
}

// Appends "$" and the eight upper-case hexadecimal digits of a value.
void append_hex(std::string& out, int32_t value) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  char text[9];
  uint32_t bits = static_cast<uint32_t>(value);
  text[0] = '$';
  for (int i = 8; i >= 1; --i, bits >>= 4) text[i] = DIGITS[bits & 0xF];
  out.append(text, sizeof text);
}

struct ExprToken {
  char kind;      // '#' a number, an operator, '(' or ')'
  int32_t match;  // for a parenthesis, the index of its partner; -1 for none
  int32_t value;  // for a number
  int32_t start;  // the offset of its first character in the text
};

// Reads the number or the name of a symbol that begins at text[i] into
// token, as read_tokens takes it: its end, or 0 for a run that it refuses.
size_t read_run(const AsmState& s, const char* text, size_t i, size_t length, bool names,
                ExprToken& token) {
  const size_t run = (text[i] == '$' || text[i] == '%') ? i + 1 : i;
  size_t end = run;
  while (end < length && is_name_char(text[end])) ++end;
  if (end == run || end - run > MAX_NAME_RUN) return 0;
  int32_t symbol = 0;
  if (names && find_symbol(s, std::string_view(text + run, end - run), symbol)) {
    // Substituted, a symbol's value stands after a "$" of its own, which the
    // check refuses after a prefix.
    if (run != i) return 0;
    token.value = symbol;
  } else {
    uint32_t number = 0;
    if (!read_number(text + i, text + end, number) && names) return 0;
    token.value = static_cast<int32_t>(number);
  }
  token.kind = '#';
  return end;
}

// The value of a text that is one name of a symbol or one number, with or
// without a minus in front; false for any other text, and for a text whose
// evaluation prints (a minus while the division flag is set: the empty side
// before it reports the earlier division by zero).
bool number_or_name(const AsmState& s, const char* text, size_t length, int32_t& value) {
  const bool negate = length > 0 && text[0] == '-';
  if (negate && s.symbols.div_zero_seen) return false;
  const size_t first = negate ? 1 : 0;
  ExprToken token;
  if (first >= length || read_run(s, text, first, length, true, token) != length) return false;
  const auto number = static_cast<uint32_t>(token.value);
  value = static_cast<int32_t>(negate ? 0u - number : number);
  return true;
}

// The tokens of a text. As written (`names` set), a run of name characters
// is the name of a symbol or a number in the digits of its radix, and every
// token must follow the one before as the follow table allows, the first
// one start and the last one end the text: false for any other text. For a
// text that has passed the check (`names` clear), the runs are numbers as
// they stand, and a parenthesis without its partner, which the check lets
// pass, gets none. False as well when the text has more than `capacity`
// tokens.
bool read_tokens(const AsmState& s, const char* text, size_t length, bool names, ExprToken* tokens,
                 int capacity, int& count) {
  int open = -1;                // the innermost "(" without its partner yet
  FollowRow before = FR_START;  // what the token before leaves
  count = 0;
  for (size_t i = 0; i < length;) {
    if (count == capacity) return false;
    ExprToken& token = tokens[count];
    const char c = text[i];
    const FollowColumn column = follow_class(c);
    if (follow_verdict(before, column) != EX_OK) return false;
    token.start = static_cast<int32_t>(i);
    token.kind = c;
    if (c == '(') {
      token.match = open;  // the next "(" out, until this one finds its partner
      open = count;
      ++i;
    } else if (c == ')') {
      token.match = open;
      if (open >= 0) {
        const int outer = tokens[open].match;
        tokens[open].match = count;
        open = outer;
      } else if (names) {
        return false;
      }
      ++i;
    } else if (is_operator(c)) {
      ++i;
    } else {
      i = read_run(s, text, i, length, names, token);
      if (i == 0) return false;
    }
    before = token.kind == '#' ? FR_NUMBER : FOLLOW.next[before][column];
    ++count;
  }
  if (open >= 0 && names) return false;
  // The "(" left without a partner.
  while (open >= 0) {
    const int outer = tokens[open].match;
    tokens[open].match = -1;
    open = outer;
  }
  return follow_verdict(before, FC_END) == EX_OK;
}

// One evaluation of a list of tokens.
struct Evaluation {
  const ExprToken* tokens;
  const char* text;  // the text the tokens were read from
  int count;
  int length;          // of the text
  AsmState* report;    // where messages go; nullptr: nothing is printed
  bool div_zero_seen;  // a division by zero has been seen, here or before
  ExprStatus status = EX_OK;
};

// Applies a binary operator, evaluating its operands in the order the
// operator asks for: left first, except for "*" and "/", whose right operand
// comes first; a division by zero evaluates no left operand.
template <class Left, class Right>
int32_t apply_operator(Evaluation& e, char op, Left left, Right right) {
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
        e.div_zero_seen = true;
        e.status = EX_DIV_ZERO;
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

// The first token of the loosest operator outside parentheses, or -1.
int split_token(const ExprToken* tokens, int first, int last) {
  int found[OPERATOR_COUNT];
  for (int& position : found) position = -1;
  int depth = 0;
  for (int k = first; k <= last; ++k) {
    const char kind = tokens[k].kind;
    if (kind == '#') continue;
    if (kind == '(') {
      ++depth;
    } else if (kind == ')') {
      --depth;
    } else if (depth == 0) {
      const int rank = RANKS[static_cast<uint8_t>(kind)];
      if (rank == 0) return k;
      if (found[rank] < 0) found[rank] = k;
    }
  }
  for (int position : found) {
    if (position >= 0) return position;
  }
  return -1;
}

// The value of the range of tokens first..last (inclusive); `is_operand` for
// a side of an operator, which reports an earlier division by zero.
int32_t evaluate_tokens(Evaluation& e, int first, int last, bool is_operand) {
  const ExprToken* tokens = e.tokens;
  // Two numbers and the operator between them, the usual expression.
  if (last - first == 2 && !e.div_zero_seen && tokens[first].kind == '#' &&
      tokens[last].kind == '#') {
    return apply_operator(
        e, tokens[first + 1].kind, [&] { return static_cast<uint32_t>(tokens[first].value); },
        [&] { return static_cast<uint32_t>(tokens[last].value); });
  }
  // Parentheses around the whole range are stripped; the inner range is the
  // same step, operand or not.
  while (first < last && tokens[first].kind == '(' && tokens[first].match == last) {
    ++first;
    --last;
  }
  if (is_operand && e.div_zero_seen) {
    if (e.report) {
      diagnose(*e.report, "Divison by zero error BEFORE line %ld! ;)",
               static_cast<long>(e.report->scan.line_number));
    }
    return 0;
  }
  const int k = first <= last ? split_token(tokens, first, last) : -1;
  if (k < 0) {
    // Without an operator the range is one number, empty before a minus, or
    // (beside a parenthesis without its partner) characters read as digits.
    if (first > last) return 0;
    if (first == last && tokens[first].kind == '#') return tokens[first].value;
    const int end = last + 1 < e.count ? tokens[last + 1].start : e.length;
    uint32_t number = 0;
    read_number(e.text + tokens[first].start, e.text + end, number);
    return static_cast<int32_t>(number);
  }
  auto left = [&] { return static_cast<uint32_t>(evaluate_tokens(e, first, k - 1, true)); };
  auto right = [&] { return static_cast<uint32_t>(evaluate_tokens(e, k + 1, last, true)); };
  return apply_operator(e, tokens[k].kind, left, right);
}

// The most tokens of a text evaluated as written.
constexpr int MAX_WRITTEN_TOKENS = 256;

}  // namespace

bool evaluate_number_or_name(const AsmState& s, const char* text, size_t length, int32_t& value) {
  return number_or_name(s, text, length, value);
}

bool evaluate_as_written(const AsmState& s, const char* text, size_t length, int32_t& value) {
  // Once a division by zero has been seen every operator reports it.
  if (s.symbols.div_zero_seen) return false;
  ExprToken tokens[MAX_WRITTEN_TOKENS];
  int count = 0;
  if (!read_tokens(s, text, length, true, tokens, MAX_WRITTEN_TOKENS, count)) return false;
  Evaluation e{tokens, text, count, static_cast<int>(length), nullptr, false};
  value = evaluate_tokens(e, 0, count - 1, false);
  return e.status == EX_OK;
}

std::optional<int32_t> evaluate_expression(AsmState& s, const char* text) {
  int32_t value = 0;
  const size_t text_length = std::strlen(text);
  if (number_or_name(s, text, text_length, value)) return value;
  return evaluate_compound(s, text, text_length);
}

std::optional<int32_t> evaluate_compound(AsmState& s, const char* text, size_t length) {
  ExprToken written[MAX_WRITTEN_TOKENS];
  int count = 0;
  int32_t value = 0;
  ExprStatus status = EX_OK;
  if (read_tokens(s, text, length, true, written, MAX_WRITTEN_TOKENS, count)) {
    // The tokens as written are those of the text with its names replaced.
    Evaluation e{written, text, count, static_cast<int>(length), &s, s.symbols.div_zero_seen};
    value = evaluate_tokens(e, 0, count - 1, false);
    s.symbols.div_zero_seen = e.div_zero_seen;
    status = e.status;
  } else {
    std::string& sub = s.symbols.substituted;
    if (substitute_symbols(s, text, sub) == ST_FAIL) return std::nullopt;
    const int sub_length = static_cast<int>(sub.size());
    status = check_expression(sub.c_str(), sub_length);
    if (status == EX_OK) {
      std::vector<ExprToken> tokens(sub.size());
      read_tokens(s, sub.c_str(), sub.size(), false, tokens.data(), sub_length, count);
      Evaluation e{tokens.data(), sub.c_str(), count, sub_length, &s, s.symbols.div_zero_seen};
      value = evaluate_tokens(e, 0, count - 1, false);
      s.symbols.div_zero_seen = e.div_zero_seen;
      status = e.status;
    }
  }

  long line = static_cast<long>(s.scan.line_number);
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
  return std::nullopt;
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
      return diagnose(s, "Syntax Error in line %ld!", static_cast<long>(s.scan.line_number));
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
  FollowRow before = FR_START;
  int depth = 0;
  for (int i = 0; i < length; ++i) {
    const FollowColumn column = follow_class(text[i]);
    const ExprStatus verdict = follow_verdict(before, column);
    if (verdict != EX_OK) return verdict;
    if (column == FC_OTHER) return EX_BAD_CHAR;
    if (column == FC_OPEN) ++depth;
    if (column == FC_CLOSE) --depth;
    before = FOLLOW.next[before][column];
  }
  const ExprStatus verdict = follow_verdict(before, FC_END);
  if (verdict != EX_OK) return verdict;
  return depth == 0 ? EX_OK : EX_PAREN;
}
