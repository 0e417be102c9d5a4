// The assembler's text macros: `.macro` definitions and their uses,
// `.rept`, `.irp` and `.irpc` repetitions, and the conditional blocks that
// decide which statements are read at all. Expansion is textual: a use's
// body, its parameters replaced by the arguments' text, is read again as
// source, and the texts made are kept for as long as their statements are.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gnu/body_shape.h"
#include "gnu/conditionals.h"
#include "gnu/expression.h"
#include "gnu/lexer.h"

namespace gnu {

// Where a statement was written, and the expansion that made it (0 for
// none): the file and line of the text, as its messages name them.
using Place = CondPlace;

// What the statement layer does for the expansions.
class ExpansionHost {
 public:
  // A message at `at` ("Error", "Warning", "Fatal error"); a line of 0
  // names the file alone.
  virtual void report(const Place& at, const char* kind, const std::string& text) = 0;
  // The value of the expression at the start of the tokens, here.
  virtual ExprResult evaluate_here(const Token* t, size_t n) = 0;
  virtual bool symbol_defined(std::string_view name) = 0;
  // Reads a text an expansion made as source, its first line numbered
  // `first_line`, its statements part of expansion `frame`.
  virtual void read_text(std::string_view text, std::string_view file, uint32_t first_line,
                         uint32_t frame, int depth) = 0;
  // Records and assembles a statement the expansions hand over: the labels
  // that stand before one of theirs, or a statement of a repetition.
  virtual void assemble_statement(const Place& at, const Token* t, size_t n, int depth) = 0;
  // A line on standard output (.print).
  virtual void print_line(const std::string& text) = 0;

 protected:
  ~ExpansionHost() = default;
};

// What the statement layer does with a statement after `control`.
enum class Step : uint8_t {
  ASSEMBLE,  // an ordinary statement: record and assemble it
  TAKEN,     // the expansions took it (their directive, a skipped or expanded one)
  STOP,      // stop reading this text (.exitm, or the run halted)
};

struct MacroParameter {
  std::string name;
  std::string fallback;  // the default value
  bool required = false;
  bool vararg = false;
};

// A stretch of a body as substitution sees it: `size` bytes of text from
// `start`, or the value of parameter `param`, or the use's counter (`\@`).
struct BodyPart {
  static constexpr int32_t TEXT = -1;
  static constexpr int32_t COUNTER = -2;
  uint32_t start = 0;
  uint32_t size = 0;
  int32_t param = TEXT;
};

struct MacroDefinition {
  std::string name;
  std::vector<MacroParameter> parameters;
  std::string body;
  std::vector<BodyPart> parts;  // the body split once, where it is defined
  std::shared_ptr<const BodyShape> shape;  // its tokens with holes, when it has a shape
  std::string_view file;
  uint32_t first_line = 0;  // the line of the body's first line
};

// Where the body of a block ends in the text that follows its opening
// statement: `body` bytes of body, then the closing line, `skip` bytes in
// all. `found` false when the text ends first.
struct BodyEnd {
  bool found = false;
  size_t body = 0;
  size_t skip = 0;
};
enum class BodyKind : uint8_t { MACRO, REPEAT };
BodyEnd find_body_end(std::string_view text, BodyKind kind);

// Operand text as the reader sees it: comments gone, blanks between two
// operators or an operator and a word dropped, other runs of blanks one
// blank; quoted strings as written.
std::string scrub_operands(std::string_view raw);
// Where a line's first word past its blanks and labels (`name:`) begins
// and ends: `begin == end` for a line with none.
void first_word_of_line(std::string_view line, size_t& begin, size_t& end);
void scrub_operands_into(std::string_view raw, std::string& out);

// The pieces of scrubbed operand text that commas and blanks (outside
// parentheses) separate; a quoted string at a piece's start ends it.
struct Piece {
  std::string_view text;  // a view into the text split
  size_t start = 0;       // where the piece starts in the scrubbed text
};
std::vector<Piece> split_pieces(std::string_view text);
// The next piece from `at` on, `at` moved past it and its separator; false
// at the end of the text.
bool next_piece(std::string_view text, size_t& at, Piece& out);
// A piece's value: a quoted string's contents, any other piece as itself.
std::string_view unquote(std::string_view piece);

// Reads `NAME params...` of a .macro statement; false with GNU's message.
bool parse_macro_header(std::string_view text, MacroDefinition& out, std::string& message);

// The values of a use's parameters, or false with its messages (each
// message stops the use, but for an unknown keyword's, after which the use
// proceeds). The values view `text` and the parameters' defaults.
bool bind_arguments(const MacroDefinition& m, std::string_view text,
                    std::vector<std::string_view>& values, std::vector<std::string>& messages);

// The body as substitution reads it: each `\param` a part of its own, `\()`
// the end of a part, `\@` the counter's part when `counter`; any other
// backslash is text.
std::vector<BodyPart> split_body(std::string_view body, const std::vector<std::string>& names,
                                 bool counter);
// The bytes the parts make with the values and the counter's digits, and
// the parts written out at `out` (that many bytes).
size_t joined_size(const std::vector<BodyPart>& parts, const std::string_view* values,
                   std::string_view counter);
void join_parts(std::string_view body, const std::vector<BodyPart>& parts,
                const std::string_view* values, std::string_view counter, char* out);
// The body with each `\param` replaced by its value, `\()` by nothing and,
// when `counter` is given, `\@` by it; any other backslash stays.
std::string substitute(std::string_view body, const std::vector<std::string>& names,
                       const std::vector<std::string>& values, const uint64_t* counter);

// Case-blind hashing and comparison of names, for lookups by the text as
// written.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// The texts the expansions make, in blocks that never move: a text stays in
// place while the statements view it.
class TextStore {
 public:
  // Room for `bytes` more bytes of one text, in place until the store goes.
  char* allot(size_t bytes);

 private:
  static constexpr size_t BLOCK = size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t left_ = 0;
};

// The most expansions (macro uses and repetitions) open at once; one more
// is fatal.
inline constexpr int MOST_MACRO_NESTING = 100;
// The most text the expansions of one run may make, in bytes: room for a
// program of a million lines of macro uses, and a bound on one whose
// expansions would grow without end.
inline constexpr size_t MOST_EXPANDED_BYTES = size_t{256} << 20;
// The most repetition bodies whose shapes are kept; another is read as text.
inline constexpr size_t MOST_KEPT_SHAPES = size_t{1} << 12;

class Expansion {
 public:
  explicit Expansion(ExpansionHost& host) : host_(host) { frames_.push_back({}); }

  // Takes the statement when it is one of the directives of macros,
  // repetitions and conditionals, a use of a macro, or skipped by a
  // conditional; `lexer` reads the text it stands in (a body follows it).
  Step control(const Token* t, size_t n, const Place& at, Lexer& lexer, int depth);
  // Whether the text being read ends here (.exitm, or a fatal error).
  bool stopping() const { return halted_ || exit_to_ != NO_EXIT; }
  bool halted() const { return halted_; }
  // The end of the source: a conditional still open is an error.
  void end_of_source(std::string_view file);
  // The lines that follow a message in an expansion: for each macro use
  // that made the statement, innermost first, where the use stands.
  std::string trail(uint32_t frame) const;

 private:
  struct Frame {
    std::string_view file;
    uint32_t line = 0;
    uint32_t parent = 0;
    bool macro = false;
  };
  struct Reading {
    bool macro;
    size_t conditionals;  // the conditional depth where it began
  };
  static constexpr size_t NO_EXIT = static_cast<size_t>(-1);
  // A value of a use of a shaped body: its text and tokens, kept while the
  // run lasts.
  struct ValueTokens {
    std::string_view text;
    const Token* tokens = nullptr;
    size_t count = 0;
  };
  // A use of a shaped body being read: its values and counter, and the
  // statement handed to `step` with its tokens filled in.
  struct ShapedUse {
    const BodyShape* shape = nullptr;
    const ValueTokens* values = nullptr;
    std::string_view counter;
    uint32_t first_line = 0;  // the line of the body's first line
    const BodyShape::Statement* statement = nullptr;
    const Token* tokens = nullptr;
  };
  // What `step` reads past a statement: the lexer of its text, or else the
  // use of a shaped body it belongs to.
  struct Reader {
    Lexer* lexer = nullptr;
    const ShapedUse* use = nullptr;
  };

  Step step(const Token* t, size_t n, const Place& at, const Reader& reader, int depth);
  bool conditional(std::string_view name, const Token* t, size_t n, const Place& at,
                   const Reader& reader, const Token& word);
  // The statement's operand text after `word`, scrubbed, in `operands_`
  // (whose storage the next statement reuses).
  std::string_view operands(const Reader& reader, const Token& word);
  // Marks the statements `step` would hand over as they are unless their
  // name is a macro's.
  static void mark_plain(const BodyShape& shape);
  // The macro of that name, or null.
  const MacroDefinition* find_macro(std::string_view name, const Reader& reader);
  // A use of a shaped body whose values fit its holes, read from its
  // tokens; false, with nothing done, for another.
  bool use_shaped(const MacroDefinition& m, const Place& at, std::string_view counter, int depth);
  // Whether the values fit the shape's holes; then each with its tokens
  // in `out` (kept in `storage` for the use), its text kept in the store.
  bool fit_values(const BodyShape& shape, const std::string_view* values, size_t n,
                  std::vector<ValueTokens>& out, std::vector<Token>& storage);
  // The bytes of the text the use would make.
  static size_t shaped_size(const BodyShape& shape, const ValueTokens* values, std::string_view counter);
  // Reads a use of a shape as `read` reads its text; true when an .exitm
  // left it.
  bool read_shape(ShapedUse use, std::string_view file, uint32_t frame, bool macro, int depth);
  template <typename T>
  static T take_spare(std::vector<T>& spare) {
    if (spare.empty()) return T();
    T out = std::move(spare.back());
    spare.pop_back();
    return out;
  }
  void fill_statement(const ShapedUse& use, const BodyShape::Statement& s, std::vector<Token>& out);
  // The body's text from `from` to `to` with the use's substitutions made.
  void join_range(const ShapedUse& use, size_t from, size_t to, std::string& out) const;
  // Past the lines of a branch not taken, up to the next conditional.
  void pass_over_skipped(Lexer& lexer);
  bool evaluate_condition(const Token* t, size_t n, const Place& at, const char* directive,
                          int64_t& value);
  void define_macro(const Place& at, std::string_view operands, Lexer& lexer);
  // A repetition's body as its opening statement's reader took it; the
  // line where the text ended when no closing line was found.
  struct TakenBody {
    std::string_view body;
    uint32_t first_line = 0;
    bool found = false;
    uint32_t end_line = 0;
  };
  void repeat(std::string_view name, const Token* t, size_t n, const Place& at,
              std::string_view operands, const TakenBody& taken, int depth);
  void use_macro(const MacroDefinition& m, const Place& at, std::string_view operands, int depth);
  // A text made of the parts, kept in the store; false when past the budget.
  bool make_text(const Place& at, std::string_view body, const std::vector<BodyPart>& parts,
                 const std::string_view* values, std::string_view counter, std::string_view& out);
  void message_directive(std::string_view name, const Token* t, size_t n, const Place& at);
  bool take_body(Lexer& lexer, BodyKind kind, std::string_view& body,
                 uint32_t& first_line);
  // A .rept whose statements are all ordinary ones, read once and handed
  // over `times` times; false, with nothing done, for another.
  bool repeat_read_once(std::string_view text, std::string_view file, uint32_t first_line,
                        uint32_t frame, int depth, int64_t times);
  // The shape of a repetition's body (`kind` 'R' for .rept, 'I' for .irp
  // and .irpc, with its symbol), made once for each body; null for a body
  // that has none, or past the most kept.
  const BodyShape* repetition_shape(char kind, std::string_view symbol, std::string_view body);
  // `repeat_read_once` of a shaped body.
  bool repeat_shape_once(const BodyShape& shape, std::string_view file, uint32_t first_line,
                         uint32_t frame, int depth, int64_t times);
  bool within_budget(const Place& at, size_t bytes);
  bool too_deep(const Place& at);
  // True when an .exitm left the text.
  bool read(std::string_view text, std::string_view file, uint32_t first_line, uint32_t frame,
            bool macro, int depth);
  uint32_t add_frame(const Place& at, bool macro);
  Place outermost(const Place& at) const;
  void error(const Place& at, const std::string& text) { host_.report(at, "Error", text); }
  void warning(const Place& at, const std::string& text) { host_.report(at, "Warning", text); }

  ExpansionHost& host_;
  // By lower-case name, found by the name as written.
  std::unordered_map<std::string, MacroDefinition, NoCaseHash, NoCaseEqual> macros_;
  TextStore texts_;  // every text made, in place while the statements view it
  std::string operands_;
  std::vector<std::string_view> values_;
  struct ViewHash {  // a key looked up by a view of it, with no string made
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  TokenStore value_lexing_{false};  // the storage of the lexer that reads values
  // The tokens of names given as values lately, by their hash.
  struct ValueSlot {
    std::string key;
    std::vector<Token> tokens;
  };
  std::array<ValueSlot, 256> value_slots_;
  // Storage of the shaped uses open, reused by the next ones.
  std::vector<std::vector<Token>> spare_filled_;
  std::vector<std::vector<ValueTokens>> spare_values_;
  std::string joined_;
  std::unordered_map<std::string, std::shared_ptr<const BodyShape>, ViewHash, std::equal_to<>> repetition_shapes_;
  std::string shape_key_;
  std::vector<std::string> messages_;
  std::vector<Frame> frames_;
  std::vector<Reading> reading_;
  Conditionals conditionals_;
  uint64_t uses_ = 0;         // the macro uses so far, which `\@` counts
  uint64_t macro_generation_ = 1;  // changes when a macro is defined or purged
  size_t exit_to_ = NO_EXIT;  // the reading an .exitm leaves
  size_t expanded_bytes_ = 0;
  bool halted_ = false;
};

}  // namespace gnu
