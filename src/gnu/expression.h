// The expressions of the GNU assembler: its operators at its ranks, its
// 64-bit arithmetic, symbols of sections, "." and the %hi and %lo of MIPS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gnu/lexer.h"

namespace gnu {

inline constexpr int SECTION_ABSOLUTE = 0;
inline constexpr int SECTION_UNDEFINED = -1;
// A register as a value (`$t0`, or a symbol set to one): its number is
// register_value's (gnu/registers.h).
inline constexpr int SECTION_REGISTER = -2;

// The stretch of a value that stands in none (a constant).
inline constexpr uint32_t NO_STRETCH = UINT32_MAX;

enum class SymbolState : uint8_t {
  NOT_YET_KNOWN,  // not defined so far in a first pass; may be defined further on
  UNDEFINED,      // defined nowhere in the source
  DEFINED,
};

struct SymbolInfo {
  SymbolState state = SymbolState::NOT_YET_KNOWN;
  int section = SECTION_ABSOLUTE;  // a label's section; SECTION_ABSOLUTE for a constant
  int64_t value = 0;
  // The stretch of its section a label stands in: two labels of one stretch
  // lie a fixed distance apart (no alignment and no address macro of a
  // symbol not yet defined between them). NO_STRETCH for a constant.
  uint32_t stretch = NO_STRETCH;
  // A symbol whose value is a distance across stretches, worked out anew
  // from its expression each time it is used.
  bool late = false;
};


// What an expression asks of the symbols around it.
class SymbolSource {
 public:
  virtual SymbolInfo lookup(std::string_view name) const = 0;
  // The name GNU prints for a section (".text"), for sections above 0.
  virtual std::string_view section_name(int section) const = 0;

 protected:
  ~SymbolSource() = default;
};

enum class Reloc : uint8_t { NONE, HI, LO };

// A value: a constant (SECTION_ABSOLUTE), an offset into a section, or an
// offset from an undefined symbol; not `known` while a symbol it needs is
// not yet defined in a first pass.
struct Value {
  int64_t number = 0;
  int section = SECTION_ABSOLUTE;
  std::string_view symbol;  // the symbol the value came from, if any
  Reloc reloc = Reloc::NONE;
  bool known = true;
  bool absent = false;      // no expression at all
  bool big = false;         // a number past 64 bits
  // A label negated (`-a`, `4-a`): the value is `number` less the address
  // of `section`'s start, which only a word of the same section can hold
  // (as GNU holds it, PC-relative).
  bool negated = false;
  // A label moved by a constant (`L+4`): the constant, which a label
  // negated cannot carry (`-(L+4)`, `8-(L+4)` set `complex`).
  int64_t addend = 0;
  bool complex = false;
  uint32_t stretch = NO_STRETCH;  // the label's stretch of its section
  // A distance between labels of two stretches, or a value made from one:
  // it may change while the labels before an alignment move.
  bool late = false;
  // A difference of two symbols that is no constant where it is written
  // (one not defined yet, or the two in different stretches), or a value
  // made from one: an address of a load or store cannot take it.
  bool unfolded = false;
  // A value made from a symbol not known yet by an operator other than a
  // constant's + or - (`-fwd`, `fwd|1`): that symbol no more, so less the
  // symbol it is no constant.
  bool derived = false;
};

struct ExprMessage {
  uint32_t column = 0;
  std::string text;
};

struct ExprResult {
  bool ok = true;
  Value value;
  size_t next = 0;  // the first token after the expression
  ExprMessage error;
  std::vector<ExprMessage> warnings;
  // After "bad expression" at an operand GNU takes 0 for it and reads on
  // from `next`, the token after it.
  bool resumes = false;
};

struct ExprContext {
  const SymbolSource& symbols;
  int64_t location = 0;  // the value of "."
  int location_section = SECTION_ABSOLUTE;
  uint32_t location_stretch = NO_STRETCH;
  // %hi and %lo are read in an instruction's operands only; elsewhere the
  // "%" is a bad operand, as in GNU.
  bool relocations = true;
};

// The deepest that operands nest in an expression (each parenthesis and
// unary operator opens one, the innermost number counts too); deeper is the
// error "expression nested too deeply".
inline constexpr int MOST_NESTING = 1000;

// Evaluates the expression at the start of the tokens; it ends before the
// first token that cannot continue it (a comma, say). A %hi or %lo at its
// start applies to the whole expression after it, as in GNU.
ExprResult evaluate(const Token* tokens, size_t count, const ExprContext& context);
// The same into `out`, whose storage is used again: all of it is set anew.
void evaluate_into(const Token* tokens, size_t count, const ExprContext& context, ExprResult& out);
// The upper half of a %hi value, rounded for the sign of the lower half,
// and the lower half.
constexpr int64_t hi_part(int64_t v) { return static_cast<int64_t>((static_cast<uint64_t>(v) + 0x8000) >> 16) & 0xffff; }
constexpr int64_t lo_part(int64_t v) { return v & 0xffff; }
// GNU's warning for a constant stored in `bytes` bytes that does not fit
// in them, none when it does.
std::optional<std::string> truncation_warning(const Value& v, int bytes);
// GNU's error for a token left over after an expression.
std::string junk_message(const Token& t);
// The message GNU gives after a failed expression of a directive, from the
// token it reads on at: the junk left when that token cannot continue an
// expression; none when the expression did not resume or nothing is left.
std::optional<std::string> message_after_error(const ExprResult& r, const Token* tokens, size_t count);

}  // namespace gnu
