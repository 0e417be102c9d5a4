// The tokens of MIPS assembly as the GNU assembler reads it: comments,
// statements split at newlines and semicolons, numbers, character
// literals, strings, names and operators, each token a view into the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gnu {

enum class TokenKind : uint8_t {
  NAME,       // letters, digits, '.', '_', '$', not starting with a digit
  NUMBER,     // value in `number`; `big` when it needs more than 64 bits
  CHAR,       // a character literal; its value in `number`
  STRING,     // the text between the quotes, escapes still in it
  LOCAL_REF,  // "1b", "2f": a reference to a numbered local label
  OPERATOR,   // ( ) , + - * / % ~ ! & | ^ < > = : << >> <= >= == != <> && || !!
  ERROR,      // bytes that are no token, as written
};

// 32 bytes: the view and the value, the line, and the kind, the flags and
// the column in one word. A NAME keeps its register where a number keeps
// its value.
struct Token {
  std::string_view text;
  uint64_t number = 0;   // a NUMBER's, CHAR's or LOCAL_REF's value; a NAME's register
  uint32_t line = 0;
  TokenKind kind = TokenKind::ERROR;
  bool big : 1 = false;     // a NUMBER past 64 bits (its low 64 bits kept)
  bool absent : 1 = false;  // a NUMBER of no digits ("0x")
  // 1-based, in bytes; a column past the widest it holds is kept as the
  // widest (no message shows it: the evaluator's messages carry it).
  uint32_t column : 22 = 0;
  static constexpr uint32_t MAX_COLUMN = (1u << 22) - 1;

  // A NAME's register (pack_register), 0 for none: the lexer looks every
  // name up once.
  uint8_t reg() const { return kind == TokenKind::NAME ? static_cast<uint8_t>(number) : 0; }
  bool reg_decided() const { return kind == TokenKind::NAME; }
  void set_reg(uint8_t packed) { number = packed; }
};
static_assert(sizeof(Token) == 32);
// Tokens are moved between blocks of room as bytes, and the room freed as such.
static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);

// One statement: the tokens between two newlines or semicolons.
struct Statement {
  const Token* tokens = nullptr;
  size_t count = 0;
  uint32_t line = 0;           // where the statement's text began, as GNU reports it
  std::string_view file;       // the file a line marker named, or the reader's name
};

// Room for tokens in blocks that never move: a statement's tokens stand
// side by side in one block. A store that keeps them (`keeps`) holds every
// statement's tokens for as long as it lives, so that pass 1 lexes them
// where pass 2 reads them; another reuses its room statement by statement.
class TokenStore {
 public:
  explicit TokenStore(bool keeps) : keeps_(keeps) {}
  TokenStore(const TokenStore&) = delete;
  TokenStore& operator=(const TokenStore&) = delete;
  ~TokenStore();

  void begin_statement() {
    if (!keeps_) used_ = 0;
    start_ = used_;
  }
  // A new token, its fields but the value and the flags given, written at once.
  Token& push(std::string_view text, uint32_t line, TokenKind kind, uint32_t column) {
    if (used_ == capacity_) [[unlikely]] grow();
    return *new (block_ + used_++) Token{.text = text, .line = line, .kind = kind, .column = column};
  }
  // Where the next token goes and where the room ends, for a writer that
  // keeps them at hand (`wrote` says how far it wrote; `more` gives more
  // room to one that reached the end, and moves the statement into it).
  Token* next() const { return block_ + used_; }
  Token* room_end() const { return block_ + capacity_; }
  void wrote(Token* next) { used_ = static_cast<size_t>(next - block_); }
  void more() { grow(); }
  const Token* statement() const { return block_ + start_; }
  size_t statement_count() const { return used_ - start_; }
  // Whether the n tokens at t are the last ones made.
  bool last(const Token* t, size_t n) const { return block_ != nullptr && t >= block_ && t + n == block_ + used_; }
  // Gives back the last tokens, from `from` on (the last ones: see last()).
  void drop_from(const Token* from) { used_ = static_cast<size_t>(from - block_); }
  // A copy of the n tokens at t, as a statement of its own.
  const Token* append(const Token* t, size_t n);

 private:
  void grow();

  bool keeps_;
  Token* block_ = nullptr;
  size_t used_ = 0;
  size_t capacity_ = 0;
  size_t start_ = 0;
  std::vector<Token*> blocks_;  // every block, the current one last
};

// A message of the lexer that does not stop it (an unterminated string).
struct LexWarning {
  uint32_t line;
  std::string text;
};

// Reads statements one after the other from a text that outlives it.
class Lexer {
 public:
  // `first_line` numbers the text's first line (a macro's body reports
  // the lines it was written on).
  Lexer(std::string_view text, std::string_view file, uint32_t first_line = 1);
  // A lexer whose statements' tokens go into `store` (one that keeps them).
  Lexer(std::string_view text, std::string_view file, uint32_t first_line, TokenStore& store);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;
  // The next statement, empty ones included; false at the end of the text.
  bool next_statement(Statement& out);
  // Warnings so far, each once ("unterminated string; newline inserted").
  const std::vector<LexWarning>& warnings() const { return warnings_; }
  // The text of the last statement as written, comments included; the
  // text not read yet; the line the lexer stands on.
  std::string_view statement_text() const { return text_.substr(statement_start_, statement_end_ - statement_start_); }
  std::string_view rest() const { return text_.substr(pos_); }
  uint32_t line() const { return line_; }
  // Passes over the next `bytes` of the text unread (a body a directive
  // takes as text), counting its lines.
  void skip(size_t bytes);

 private:
  bool read_line_marker();
  template <bool BOUNDED>
  bool read_tokens();
  Token& add(TokenKind kind, size_t start, size_t end);
  void read_char();
  void read_string();
  void read_operator();
  void warn(std::string text);

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  size_t line_start_ = 0;
  // Past the text's last newline: before it, a newline ends every run of
  // bytes the lexer scans, so they are read with no check of the end.
  size_t checked_from_ = 0;
  size_t statement_start_ = 0;
  size_t statement_end_ = 0;
  std::string file_;
  TokenStore own_{false};
  TokenStore* tokens_ = &own_;
  std::vector<LexWarning> warnings_;
};

// Whether the byte is a blank: a space, a tab, a carriage return, a form
// feed or a vertical tab.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
// Letters in lower case, as GNU compares mnemonics, directives and macro
// names: A-Z only, every other byte as it is.
constexpr char lower_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
void lower_into(std::string_view text, std::string& out);  // into `out`, whose storage is kept
std::string lower(std::string_view text);
bool same_ignoring_case(std::string_view a, std::string_view b);
// Whether the byte may be part of a name, and begin one.
bool is_name_char(char c);
bool is_name_start(char c);
// The text a run of tokens was read from, blanks between them included.
// An operator written with blanks between its two characters ("< <") has
// its spelling for a text, which is no part of the source: where one begins
// or ends the run, the tokens' texts are joined instead.
std::string tokens_text(const Token* t, size_t n);
// The bytes a STRING token's text stands for, its escapes decoded as GNU
// decodes them (\n \t \b \f \r \v, \\ \", octal \NNN, hex \xNN..., any other
// escaped character as itself).
std::string decode_string(std::string_view text);

}  // namespace gnu
