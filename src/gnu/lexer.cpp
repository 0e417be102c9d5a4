#include "gnu/lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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
  for (int c = 0; c < 256; ++c) {
    if (is_blank(static_cast<char>(c))) classes[c] = C_BLANK;
  }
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

// A token's bytes written as three stores (a field at a time the flags and
// the column would be read, masked and written back): the view, a value of
// 0, and the line with the kind, the flags (none) and the column above it,
// as the bitfields lay them out (low bits first: the kind's eight, the
// flags' two, the column's 22).
inline void write_token(Token* at, const char* text, size_t size, uint32_t line, TokenKind kind, uint32_t column) {
  static_assert(std::endian::native == std::endian::little && offsetof(Token, text) == 0 && offsetof(Token, number) == 16 &&
                offsetof(Token, line) == 24 && offsetof(Token, kind) == 28);
  const uint64_t zero = 0;
  const uint64_t last = line | (static_cast<uint64_t>(static_cast<uint8_t>(kind)) | uint64_t{column} << 10) << 32;
  char* bytes = reinterpret_cast<char*>(at);
  const std::string_view view(text, size);
  std::memcpy(bytes, &view, 16);
  std::memcpy(bytes + 16, &zero, 8);
  std::memcpy(bytes + 24, &last, 8);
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

void lower_into(std::string_view text, std::string& out) {
  out.assign(text);
  for (char& c : out) c = lower_byte(c);
}

std::string lower(std::string_view text) {
  std::string out;
  lower_into(text, out);
  return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_byte(a[i]) != lower_byte(b[i])) return false;
  }
  return true;
}

bool is_name_char(char c) { return (CLASSES[static_cast<uint8_t>(c)] & NAME_PART) != 0; }
bool is_name_start(char c) {
  const uint8_t k = class_of(c);
  return k == C_LETTER || k == C_DOLLAR;
}

Lexer::Lexer(std::string_view text, std::string_view file, uint32_t first_line)
    : text_(text), line_(first_line), checked_from_(text.rfind('\n') + 1), file_(file) {}

Lexer::Lexer(std::string_view text, std::string_view file, uint32_t first_line, TokenStore& store)
    : text_(text), line_(first_line), checked_from_(text.rfind('\n') + 1), file_(file), tokens_(&store) {}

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

// One statement at a time: its line and file, then its tokens.
bool Lexer::next_statement(Statement& out) {
  if (pos_ >= text_.size()) return false;
  tokens_->begin_statement();
  while (pos_ == line_start_ && read_line_marker()) {
  }
  out.line = line_;
  out.file = file_;
  statement_start_ = pos_;
  if (pos_ >= checked_from_ || !read_tokens<false>()) read_tokens<true>();
  out.tokens = tokens_->statement();
  out.count = tokens_->statement_count();
  return true;
}

// A number from `p`: "0x" hexadecimal, "0b" binary (when a binary digit
// follows), a leading 0 octal, else decimal; each reads its own digits and
// stops at any other byte. Digits followed by "b" or "f" name a local
// label. Returns the end; `at` reads a byte (the end of the text checked or not).
template <typename At>
[[gnu::always_inline]] inline const char* scan_number(const char* p, At at, uint64_t& value, bool& big,
                                                      bool& absent, bool& local) {
  value = 0;
  big = false;
  absent = false;
  unsigned base = 10;
  if (*p != '0') {  // decimal, most of them
    for (unsigned d; (d = static_cast<unsigned>(at(p) - '0')) < 10; ++p) {
      big |= __builtin_mul_overflow(value, 10u, &value);
      big |= __builtin_add_overflow(value, d, &value);
    }
  } else {
    base = 8;
    if (at(p + 1) == 'x' || at(p + 1) == 'X') {
      base = 16;
      p += 2;
      absent = digit_value(at(p)) >= 16;
    } else if ((at(p + 1) == 'b' || at(p + 1) == 'B') && (at(p + 2) == '0' || at(p + 2) == '1')) {
      base = 2;
      p += 2;
    }
    for (unsigned d; (d = digit_value(at(p))) < base; ++p) {
      big |= __builtin_mul_overflow(value, base, &value);
      big |= __builtin_add_overflow(value, d, &value);
    }
  }
  local = (base == 10 || base == 8) && (at(p) == 'b' || at(p) == 'f');
  return local ? p + 1 : p;
}

// The tokens from the position to the statement's end, in one loop over
// the bytes: each byte's class says what it starts; blanks, comments,
// names and numbers are passed over in runs. The position, the line's
// start and the room for the next token are kept in locals (a token's
// stores cannot then be taken to change them). Before the text's last
// newline (not BOUNDED) every run stops at that newline at the latest, so
// no byte read checks the end of the text; a construct read by a member of
// its own (a literal, an operator that may pair, a block comment) may end
// past it, and then false says the checked loop goes on from there.
template <bool BOUNDED>
bool Lexer::read_tokens() {
  const char* const text = text_.data();
  const size_t size = text_.size();
  const char* const end = text + size;
  const char* p = text + pos_;
  const char* line_start = text + line_start_;
  uint32_t line = line_;
  Token* next = tokens_->next();
  Token* room = tokens_->room_end();
  auto at = [end](const char* q) -> char {
    if constexpr (BOUNDED) {
      return q < end ? *q : '\0';  // no byte of a run, number or name
    } else {
      (void)end;
      return *q;
    }
  };
  auto add_here = [&](TokenKind kind, const char* from, const char* to) -> Token& {
    if (next == room) [[unlikely]] {
      tokens_->wrote(next);
      tokens_->more();
      next = tokens_->next();
      room = tokens_->room_end();
    }
    write_token(next, from, static_cast<size_t>(to - from), line, kind, column_of(static_cast<size_t>(from - line_start)));
    return *next++;
  };
  // The state handed to a member that reads a construct, and taken back.
  auto hand_over = [&] {
    pos_ = static_cast<size_t>(p - text);
    tokens_->wrote(next);
  };
  auto take_back = [&] {
    p = text + pos_;
    line_start = text + line_start_;
    line = line_;
    next = tokens_->next();
    room = tokens_->room_end();
  };
  while (true) {
    if constexpr (BOUNDED) {
      if (p >= end) {
        hand_over();
        statement_end_ = pos_;
        return true;
      }
    }
    const uint8_t k = class_of(*p);
    switch (k) {
      case C_BLANK: {
        p = text + skip_spaces(text, static_cast<size_t>(p + 1 - text), size);
        while (class_of(at(p)) == C_BLANK) ++p;  // a tab, or the text's last bytes
        continue;
      }
      case C_LETTER:
      case C_DOLLAR: {
        const char* e = p + 1;
        while ((CLASSES[static_cast<uint8_t>(at(e))] & NAME_PART) != 0) ++e;
        Token& t = add_here(TokenKind::NAME, p, e);
        // Each register operand is asked for by both passes, and by the
        // macro unit and the encoder: it is looked up here, once. Only a
        // name starting with '$' can be one.
        if (k == C_DOLLAR) t.set_reg(pack_register(find_register(t.text)));
        p = e;
        continue;
      }
      case C_NEWLINE:
        hand_over();
        statement_end_ = pos_;
        ++pos_;
        ++line_;
        line_start_ = pos_;
        return true;
      case C_SEMI:
        hand_over();
        statement_end_ = pos_;
        ++pos_;
        return true;
      case C_HASH: {
        const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        p = found == nullptr ? end : static_cast<const char*>(found);
        continue;
      }
      case C_SINGLE:
        add_here(TokenKind::OPERATOR, p, p + 1);
        ++p;
        if (at(p) == ' ') ++p;  // ", " most often
        continue;
      case C_DIGIT: {
        uint64_t value;
        bool big, absent, local;
        const char* e = scan_number(p, at, value, big, absent, local);
        Token& t = add_here(local ? TokenKind::LOCAL_REF : TokenKind::NUMBER, p, e);
        t.number = value;
        t.big = big;
        t.absent = absent;
        p = e;
        continue;
      }
      default:
        break;
    }
    hand_over();
    switch (k) {
      case C_QUOTE:
        read_char();
        break;
      case C_DQUOTE:
        read_string();
        break;
      case C_SLASH:
        if (pos_ + 1 < size && text[pos_ + 1] == '*') {
          const size_t close = text_.find("*/", pos_ + 2);
          const size_t stop = close == std::string_view::npos ? size : close + 2;
          skip(stop - pos_);
          if (close == std::string_view::npos) warn("end of file in multiline comment");
          break;
        }
        read_operator();
        break;
      default:
        read_operator();
        break;
    }
    take_back();
    if constexpr (!BOUNDED) {
      if (pos_ >= checked_from_) return false;
    }
  }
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
