#include "gnu/lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "gnu/registers.h"

#include "gnu/line_marker.h"

namespace gnu {
namespace {

// What each byte starts, from one table: the class in the low four bits,
// whether it may go on a name in NAME_PART.
enum : uint8_t {
  C_OTHER,    // an operator, or a byte that is no token
  C_BLANK,    // ' ' '\t' '\r' '\f' '\v'
  C_NEWLINE,
  C_SEMI,
  C_HASH,     // a comment to the end of the line
  C_SLASH,    // an operator, or a block comment's start
  C_DIGIT,
  C_LETTER,   // a letter, '.', '_': starts a name that is no register
  C_DOLLAR,   // starts a name that may be a register
  C_QUOTE,
  C_DQUOTE,
  C_SINGLE,   // an operator of one character that starts no pair: ( ) , + - * % ~ ^ :
};
constexpr uint8_t CLASS_MASK = 0x0f;
constexpr uint8_t NAME_PART = 0x10;

consteval std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = C_LETTER | NAME_PART;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = C_LETTER | NAME_PART;
  for (char c : {'.', '_'}) classes[static_cast<uint8_t>(c)] = C_LETTER | NAME_PART;
  classes['$'] = C_DOLLAR | NAME_PART;
  for (int c = '0'; c <= '9'; ++c) classes[c] = C_DIGIT | NAME_PART;
  for (char c : {' ', '\t', '\r', '\f', '\v'}) classes[static_cast<uint8_t>(c)] = C_BLANK;
  classes['\n'] = C_NEWLINE;
  classes[';'] = C_SEMI;
  classes['#'] = C_HASH;
  classes['/'] = C_SLASH;
  classes['\''] = C_QUOTE;
  classes['"'] = C_DQUOTE;
  for (char c : {'(', ')', ',', '+', '-', '*', '%', '~', '^', ':'}) classes[static_cast<uint8_t>(c)] = C_SINGLE;
  return classes;
}
constexpr std::array<uint8_t, 256> CLASSES = make_classes();

constexpr uint8_t class_of(char c) { return CLASSES[static_cast<uint8_t>(c)] & CLASS_MASK; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_blank(char c) { return class_of(c) == C_BLANK; }

// The value of a digit in bases up to 16, or 16 for any other byte.
constexpr unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

// The byte a character literal's escape stands for: the control
// characters GNU knows by letter, any other character as itself.
constexpr char char_escape(char c) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'r': return '\r';
    default: return c;
  }
}

constexpr std::string_view TWO_CHAR_OPERATORS[] = {"<<", ">>", "<=", ">=", "==", "!=", "<>", "&&", "||", "!!"};
constexpr std::string_view ONE_CHAR_OPERATORS = "(),+-*/%~!&|^<>=:";

constexpr uint8_t ONE_CHAR = 1;   // an operator of one character
constexpr uint8_t PAIR_FIRST = 2;  // the first character of a two-character one

consteval std::array<uint8_t, 256> make_operator_classes() {
  std::array<uint8_t, 256> classes{};
  for (char c : ONE_CHAR_OPERATORS) classes[static_cast<uint8_t>(c)] |= ONE_CHAR;
  for (std::string_view op : TWO_CHAR_OPERATORS) classes[static_cast<uint8_t>(op[0])] |= PAIR_FIRST;
  return classes;
}
constexpr std::array<uint8_t, 256> OPERATOR_CLASSES = make_operator_classes();

// A byte read as an operator of its own is one that starts no pair.
consteval bool singles_start_no_pair() {
  for (int c = 0; c < 256; ++c) {
    if ((CLASSES[c] & CLASS_MASK) == C_SINGLE && OPERATOR_CLASSES[c] != ONE_CHAR) return false;
  }
  return true;
}
static_assert(singles_start_no_pair());

// A column as the token keeps it: past the widest it holds, the widest.
constexpr uint32_t column_of(size_t offset) {
  return offset < Token::MAX_COLUMN ? static_cast<uint32_t>(offset + 1) : Token::MAX_COLUMN;
}

// The end of a run of spaces from `at`, eight bytes read at a time: the
// first byte of a word that is no space ends it (a tab among them too,
// which the caller passes over).
inline size_t skip_spaces(const char* text, size_t at, size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t SPACES = 0x2020202020202020u;
    while (at + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, text + at, 8);
      const uint64_t other = word ^ SPACES;
      if (other != 0) return at + static_cast<size_t>(std::countr_zero(other) >> 3);
      at += 8;
    }
  }
  return at;
}

}  // namespace

bool is_name_char(char c) { return (CLASSES[static_cast<uint8_t>(c)] & NAME_PART) != 0; }
bool is_name_start(char c) {
  const uint8_t k = class_of(c);
  return k == C_LETTER || k == C_DOLLAR;
}

Lexer::Lexer(std::string_view text, std::string_view file, uint32_t first_line)
    : text_(text), line_(first_line), file_(file) {}

Lexer::Lexer(std::string_view text, std::string_view file, uint32_t first_line, TokenStore& store)
    : text_(text), line_(first_line), file_(file), tokens_(&store) {}

TokenStore::~TokenStore() {
  for (Token* block : blocks_) ::operator delete(block);
}

// A new block, the statement being made moved into it: a kept store's
// blocks stay where they are for the statements before it, and a block
// is touched only as far as tokens fill it.
void TokenStore::grow() {
  const size_t count = used_ - start_;
  const size_t least = keeps_ ? size_t{16384} : size_t{64};
  const size_t capacity = std::max(least, (keeps_ ? count : capacity_) * 2 + 16);
  Token* block = static_cast<Token*>(::operator new(capacity * sizeof(Token)));
  if (count > 0) std::memcpy(static_cast<void*>(block), block_ + start_, count * sizeof(Token));
  if (!keeps_ && block_ != nullptr) {
    ::operator delete(block_);
    blocks_.pop_back();
  }
  blocks_.push_back(block);
  block_ = block;
  capacity_ = capacity;
  start_ = 0;
  used_ = count;
}

const Token* TokenStore::append(const Token* t, size_t n) {
  begin_statement();
  for (size_t i = 0; i < n; ++i) push(t[i].text, t[i].line, t[i].kind, t[i].column) = t[i];
  return statement();
}

void Lexer::skip(size_t bytes) {
  const size_t stop = std::min(text_.size(), pos_ + bytes);
  for (; pos_ < stop; ++pos_) {
    if (text_[pos_] == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    }
  }
}

// A token of the kind from `start` to `end`, its line and column set.
[[gnu::always_inline]] inline Token& Lexer::add(TokenKind kind, size_t start, size_t end) {
  return tokens_->push(std::string_view(text_.data() + start, end - start), line_, kind, column_of(start - line_start_));
}

// One loop over the statement's bytes: each byte's class says what it
// starts; blanks, comments and names are passed over in runs.
bool Lexer::next_statement(Statement& out) {
  if (pos_ >= text_.size()) return false;
  tokens_->begin_statement();
  while (pos_ == line_start_ && read_line_marker()) {
  }
  out.line = line_;
  out.file = file_;
  statement_start_ = pos_;
  const char* const text = text_.data();
  const size_t size = text_.size();
  while (true) {
    if (pos_ >= size) {
      statement_end_ = pos_;
      break;
    }
    const uint8_t k = class_of(text[pos_]);
    switch (k) {
      case C_BLANK: {
        pos_ = skip_spaces(text, pos_ + 1, size);
        while (pos_ < size && class_of(text[pos_]) == C_BLANK) ++pos_;  // a tab, or the text's last bytes
        continue;
      }
      case C_LETTER:
      case C_DOLLAR: {
        size_t end = pos_ + 1;
        while (end < size && (CLASSES[static_cast<uint8_t>(text[end])] & NAME_PART) != 0) ++end;
        Token& t = add(TokenKind::NAME, pos_, end);
        // Each register operand is asked for by both passes, and by the
        // macro unit and the encoder: it is looked up here, once. Only a
        // name starting with '$' can be one.
        if (k == C_DOLLAR) t.set_reg(pack_register(find_register(t.text)));
        pos_ = end;
        continue;
      }
      case C_NEWLINE:
        statement_end_ = pos_;
        ++pos_;
        ++line_;
        line_start_ = pos_;
        break;
      case C_SEMI:
        statement_end_ = pos_;
        ++pos_;
        break;
      case C_HASH: {
        const void* found = std::memchr(text + pos_, '\n', size - pos_);
        pos_ = found == nullptr ? size : static_cast<size_t>(static_cast<const char*>(found) - text);
        continue;
      }
      case C_SINGLE:
        add(TokenKind::OPERATOR, pos_, pos_ + 1);
        ++pos_;
        if (pos_ < size && text[pos_] == ' ') ++pos_;  // ", " most often
        continue;
      case C_DIGIT:
        read_number();
        continue;
      case C_QUOTE:
        read_char();
        continue;
      case C_DQUOTE:
        read_string();
        continue;
      case C_SLASH:
        if (pos_ + 1 < size && text[pos_ + 1] == '*') {
          const size_t end = text_.find("*/", pos_ + 2);
          const size_t stop = end == std::string_view::npos ? size : end + 2;
          skip(stop - pos_);
          if (end == std::string_view::npos) warn("end of file in multiline comment");
          continue;
        }
        read_operator();
        continue;
      default:
        read_operator();
        continue;
    }
    break;
  }
  out.tokens = tokens_->statement();
  out.count = tokens_->statement_count();
  return true;
}

// A preprocessor's line marker, alone on its line and starting it: the
// next line is the marker's line of the file it names. False, with nothing
// read, for any other line.
bool Lexer::read_line_marker() {
  if (pos_ >= text_.size() || text_[pos_] != '#') return false;
  LineMarker marker;
  if (!gnu::read_line_marker(text_, pos_, marker)) return false;
  file_ = decode_string(marker.name);
  line_ = marker.line;
  pos_ = marker.end;
  line_start_ = pos_;
  return true;
}

// A number: "0x" hexadecimal, "0b" binary (when a binary digit follows),
// a leading 0 octal, else decimal; each reads its own digits and stops at
// any other byte. Digits followed by "b" or "f" name a local label.
void Lexer::read_number() {
  const char* const text = text_.data();
  const size_t size = text_.size();
  auto at = [&](size_t k) { return k < size ? text[k] : '\0'; };
  const size_t start = pos_;
  uint64_t value = 0;
  bool big = false;
  bool absent = false;
  unsigned base = 10;
  if (text[pos_] != '0') {  // decimal, most of them
    for (; pos_ < size && is_digit(text[pos_]); ++pos_) {
      big |= __builtin_mul_overflow(value, 10u, &value);
      big |= __builtin_add_overflow(value, static_cast<unsigned>(text[pos_] - '0'), &value);
    }
  } else {
    base = 8;
    if (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X') {
      base = 16;
      pos_ += 2;
      absent = digit_value(at(pos_)) >= 16;
    } else if ((at(pos_ + 1) == 'b' || at(pos_ + 1) == 'B') && (at(pos_ + 2) == '0' || at(pos_ + 2) == '1')) {
      base = 2;
      pos_ += 2;
    }
    for (unsigned d; (d = digit_value(at(pos_))) < base; ++pos_) {
      big |= __builtin_mul_overflow(value, base, &value);
      big |= __builtin_add_overflow(value, d, &value);
    }
  }
  TokenKind kind = TokenKind::NUMBER;
  if ((base == 10 || base == 8) && (at(pos_) == 'b' || at(pos_) == 'f')) {
    ++pos_;
    kind = TokenKind::LOCAL_REF;
  }
  Token& t = add(kind, start, pos_);
  t.number = value;
  t.big = big;
  t.absent = absent;
}

// A character literal: a quote, one character or a backslash escape, an
// optional closing quote. Decimal digits right after it join its value as
// digits of a decimal number ('A1 is 651), as they do in GNU, which writes
// the literal out as decimal text before reading the line.
void Lexer::read_char() {
  auto at = [&](size_t k) { return k < text_.size() ? text_[k] : '\n'; };
  const size_t start = pos_++;
  const bool escaped = at(pos_) == '\\';
  if (escaped) ++pos_;
  if (at(pos_) == '\n') {  // the line ends inside the literal
    add(TokenKind::ERROR, start, pos_);
    return;
  }
  const char c = escaped ? char_escape(at(pos_)) : at(pos_);
  ++pos_;
  if (at(pos_) == '\'') ++pos_;
  uint64_t value = static_cast<uint8_t>(c);
  for (; is_digit(at(pos_)); ++pos_) value = value * 10 + static_cast<uint64_t>(at(pos_) - '0');
  add(TokenKind::CHAR, start, pos_).number = value;
}

// A string to its closing quote; one cut off by the end of its line ends
// there, with GNU's warning.
void Lexer::read_string() {
  const size_t quote = pos_;
  const size_t start = ++pos_;
  while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
    pos_ += text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '\n' ? 2 : 1;
  }
  Token& t = add(TokenKind::STRING, start, pos_);
  t.column = column_of(quote - line_start_);
  if (pos_ < text_.size() && text_[pos_] == '"') {
    ++pos_;
  } else if (pos_ < text_.size()) {
    warn("unterminated string; newline inserted");
  } else {
    warn("end of file in string; '\"' inserted");
  }
}

// The longest operator at the position; the two characters of a
// two-character operator may have blanks between them ("< <" is "<<"), as
// GNU drops them before it reads the line. Any other byte is an ERROR
// token of that one byte.
void Lexer::read_operator() {
  const size_t start = pos_;
  const uint8_t classes = OPERATOR_CLASSES[static_cast<uint8_t>(text_[pos_])];
  const TokenKind kind = (classes & ONE_CHAR) != 0 ? TokenKind::OPERATOR : TokenKind::ERROR;
  // A comma, a parenthesis, "+": no two-character operator starts so.
  if ((classes & PAIR_FIRST) == 0) {
    ++pos_;
    add(kind, start, pos_);
    return;
  }
  size_t second = pos_ + 1;
  while (second < text_.size() && is_blank(text_[second])) ++second;
  if (second < text_.size()) {
    const char pair[2] = {text_[pos_], text_[second]};
    for (std::string_view op : TWO_CHAR_OPERATORS) {
      if (op[0] == pair[0] && op[1] == pair[1]) {
        pos_ = second + 1;
        Token& t = add(TokenKind::OPERATOR, start, pos_);
        // Written with blanks between, its text is the operator's spelling.
        if (second != start + 1) t.text = op;
        return;
      }
    }
  }
  ++pos_;
  add(kind, start, pos_);
}

void Lexer::warn(std::string text) { warnings_.push_back({line_, std::move(text)}); }

std::string tokens_text(const Token* t, size_t n) {
  if (n == 0) return {};
  auto spelled = [](const Token& k) {
    if (k.kind != TokenKind::OPERATOR) return false;
    for (std::string_view op : TWO_CHAR_OPERATORS) {
      if (k.text.data() == op.data()) return true;
    }
    return false;
  };
  const Token& last = t[n - 1];
  if (!spelled(t[0]) && !spelled(last)) {
    const char* begin = t[0].text.data();
    return std::string(begin, static_cast<size_t>(last.text.data() + last.text.size() - begin));
  }
  std::string out;
  for (size_t i = 0; i < n; ++i) out += t[i].text;
  return out;
}

std::string decode_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[++i];
    if (is_digit(e)) {  // up to three digits, each counted in eights
      unsigned value = 0;
      for (int n = 0; n < 3 && i < text.size() && is_digit(text[i]); ++n, ++i) value = value * 8 + (text[i] - '0');
      out += static_cast<char>(value);
      --i;
    } else if (e == 'x' || e == 'X') {  // every hex digit that follows; the low byte kept
      unsigned value = 0;
      for (; i + 1 < text.size() && digit_value(text[i + 1]) < 16; ++i) value = value * 16 + digit_value(text[i + 1]);
      out += static_cast<char>(value);
    } else {
      out += e == 'v' ? '\v' : char_escape(e);
    }
  }
  return out;
}

}  // namespace gnu
