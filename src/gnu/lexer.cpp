#include "gnu/lexer.h"

#include <algorithm>
#include "gnu/registers.h"

#include <array>

#include "gnu/line_marker.h"

namespace gnu {
namespace {

constexpr uint8_t NAME_START = 1;
constexpr uint8_t NAME_PART = 2;

consteval std::array<uint8_t, 256> make_name_classes() {
  std::array<uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = NAME_START | NAME_PART;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = NAME_START | NAME_PART;
  for (char c : {'.', '_', '$'}) classes[static_cast<uint8_t>(c)] = NAME_START | NAME_PART;
  for (int c = '0'; c <= '9'; ++c) classes[c] = NAME_PART;
  return classes;
}
constexpr std::array<uint8_t, 256> NAME_CLASSES = make_name_classes();

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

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

}  // namespace

bool is_name_char(char c) { return (NAME_CLASSES[static_cast<uint8_t>(c)] & NAME_PART) != 0; }
bool is_name_start(char c) { return (NAME_CLASSES[static_cast<uint8_t>(c)] & NAME_START) != 0; }

Lexer::Lexer(std::string_view text, std::string_view file, uint32_t first_line)
    : text_(text), line_(first_line), file_(file) {}

void Lexer::skip(size_t bytes) {
  const size_t stop = std::min(text_.size(), pos_ + bytes);
  for (; pos_ < stop; ++pos_) {
    if (text_[pos_] == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    }
  }
}

bool Lexer::next_statement(Statement& out) {
  if (pos_ >= text_.size()) return false;
  tokens_.clear();
  while (pos_ == line_start_ && read_line_marker()) {
  }
  out.line = line_;
  out.file = file_;
  statement_start_ = pos_;
  while (true) {
    skip_blanks_and_comments();
    statement_end_ = pos_;
    if (pos_ >= text_.size()) break;
    const char c = text_[pos_];
    if (c == '\n') {
      ++pos_;
      ++line_;
      line_start_ = pos_;
      break;
    }
    if (c == ';') {
      ++pos_;
      break;
    }
    read_token();
  }
  out.tokens = tokens_.data();
  out.count = tokens_.size();
  return true;
}

// Blanks, "#" comments to the end of the line and "/* */" comments, whose
// newlines are counted.
void Lexer::skip_blanks_and_comments() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (is_blank(c)) {
      // A run of blanks at once, the text's size held where a write of the
      // position cannot change it.
      const char* const text = text_.data();
      const size_t size = text_.size();
      size_t end = pos_ + 1;
      while (end < size && is_blank(text[end])) ++end;
      pos_ = end;
    } else if (c == '#') {
      const size_t end = text_.find('\n', pos_);
      pos_ = end == std::string_view::npos ? text_.size() : end;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      const size_t end = text_.find("*/", pos_ + 2);
      const size_t stop = end == std::string_view::npos ? text_.size() : end + 2;
      skip(stop - pos_);
      if (end == std::string_view::npos) warn("end of file in multiline comment");
    } else {
      return;
    }
  }
}

// A preprocessor's line marker, alone on its line and starting it: the
// next line is the marker's line of the file it names. False, with nothing
// read, for any other line.
bool Lexer::read_line_marker() {
  LineMarker marker;
  if (!gnu::read_line_marker(text_, pos_, marker)) return false;
  file_ = decode_string(marker.name);
  line_ = marker.line;
  pos_ = marker.end;
  line_start_ = pos_;
  return true;
}

void Lexer::read_token() {
  Token& t = tokens_.emplace_back();
  t.line = line_;
  t.column = static_cast<uint32_t>(pos_ - line_start_ + 1);
  const char c = text_[pos_];
  const size_t start = pos_;
  if (is_digit(c)) {
    read_number(t);
  } else if (is_name_start(c)) {
    const char* const text = text_.data();
    const size_t size = text_.size();
    size_t end = pos_ + 1;
    while (end < size && is_name_char(text[end])) ++end;
    pos_ = end;
    t.kind = TokenKind::NAME;
    // Each register operand is asked for by both passes, and by the macro
    // unit and the encoder: it is looked up here, once.
    t.reg = pack_register(find_register(text_.substr(start, end - start)));
    t.reg_decided = true;
  } else if (c == '\'') {
    read_char(t);
  } else if (c == '"') {
    read_string(t);
  } else {
    read_operator(t);
  }
  if (t.kind != TokenKind::STRING && t.text.empty()) t.text = text_.substr(start, pos_ - start);
}

// A number: "0x" hexadecimal, "0b" binary (when a binary digit follows),
// a leading 0 octal, else decimal; each reads its own digits and stops at
// any other byte. Digits followed by "b" or "f" name a local label.
void Lexer::read_number(Token& t) {
  t.kind = TokenKind::NUMBER;
  auto at = [&](size_t k) { return k < text_.size() ? text_[k] : '\0'; };
  unsigned base = 10;
  if (at(pos_) == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
    base = 16;
    pos_ += 2;
    t.absent = digit_value(at(pos_)) >= 16;
  } else if (at(pos_) == '0' && (at(pos_ + 1) == 'b' || at(pos_ + 1) == 'B') &&
             (at(pos_ + 2) == '0' || at(pos_ + 2) == '1')) {
    base = 2;
    pos_ += 2;
  } else if (at(pos_) == '0') {
    base = 8;
  }
  uint64_t value = 0;
  for (unsigned d; (d = digit_value(at(pos_))) < base; ++pos_) {
    t.big |= __builtin_mul_overflow(value, base, &value);
    t.big |= __builtin_add_overflow(value, d, &value);
  }
  t.number = value;
  if (base >= 8 && base <= 10 && (at(pos_) == 'b' || at(pos_) == 'f')) {
    ++pos_;
    t.kind = TokenKind::LOCAL_REF;
  }
}

// A character literal: a quote, one character or a backslash escape, an
// optional closing quote. Decimal digits right after it join its value as
// digits of a decimal number ('A1 is 651), as they do in GNU, which writes
// the literal out as decimal text before reading the line.
void Lexer::read_char(Token& t) {
  t.kind = TokenKind::CHAR;
  auto at = [&](size_t k) { return k < text_.size() ? text_[k] : '\n'; };
  ++pos_;
  const bool escaped = at(pos_) == '\\';
  if (escaped) ++pos_;
  if (at(pos_) == '\n') {  // the line ends inside the literal
    t.kind = TokenKind::ERROR;
    return;
  }
  const char c = escaped ? char_escape(at(pos_)) : at(pos_);
  ++pos_;
  if (at(pos_) == '\'') ++pos_;
  uint64_t value = static_cast<uint8_t>(c);
  for (; is_digit(at(pos_)); ++pos_) value = value * 10 + static_cast<uint64_t>(at(pos_) - '0');
  t.number = value;
}

// A string to its closing quote; one cut off by the end of its line ends
// there, with GNU's warning.
void Lexer::read_string(Token& t) {
  t.kind = TokenKind::STRING;
  const size_t start = ++pos_;
  while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
    pos_ += text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '\n' ? 2 : 1;
  }
  t.text = text_.substr(start, pos_ - start);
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
void Lexer::read_operator(Token& t) {
  t.kind = TokenKind::OPERATOR;
  const uint8_t classes = OPERATOR_CLASSES[static_cast<uint8_t>(text_[pos_])];
  // A comma, a parenthesis, "+": no two-character operator starts so.
  if ((classes & PAIR_FIRST) == 0) {
    if ((classes & ONE_CHAR) == 0) t.kind = TokenKind::ERROR;
    ++pos_;
    return;
  }
  size_t second = pos_ + 1;
  while (second < text_.size() && is_blank(text_[second])) ++second;
  if (second < text_.size()) {
    const char pair[2] = {text_[pos_], text_[second]};
    for (std::string_view op : TWO_CHAR_OPERATORS) {
      if (op[0] == pair[0] && op[1] == pair[1]) {
        // Written with blanks between, its text is the operator's spelling.
        t.text = second == pos_ + 1 ? text_.substr(pos_, 2) : op;
        pos_ = second + 1;
        return;
      }
    }
  }
  if ((classes & ONE_CHAR) == 0) t.kind = TokenKind::ERROR;
  ++pos_;
}

void Lexer::warn(std::string text) { warnings_.push_back({line_, std::move(text)}); }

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
