#include "gnu/expression.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "gnu/registers.h"

namespace gnu {
namespace {

enum class Op : uint8_t {
  MUL, DIV, MOD, SHL, SHR, OR, OR_NOT, XOR, AND, ADD, SUB,
  EQ, NE, LT, GT, LE, GE, LOGICAL_AND, LOGICAL_OR,
};

struct BinaryOp {
  std::string_view text;
  Op op;
  int rank;  // a higher rank binds tighter; equal ranks group to the left
};

// GNU's binary operators and their ranks; the unary ones bind tighter than
// all of them.
constexpr BinaryOp BINARY_OPS[] = {
    {"*", Op::MUL, 8},  {"/", Op::DIV, 8},     {"%", Op::MOD, 8},  {"<<", Op::SHL, 8},
    {">>", Op::SHR, 8}, {"|", Op::OR, 7},      {"!", Op::OR_NOT, 7}, {"^", Op::XOR, 7},  {"!!", Op::XOR, 7},
    {"&", Op::AND, 7},  {"+", Op::ADD, 5},     {"-", Op::SUB, 5},  {"==", Op::EQ, 4},
    {"!=", Op::NE, 4},  {"<>", Op::NE, 4},     {"<", Op::LT, 4},   {">", Op::GT, 4},
    {"<=", Op::LE, 4},  {">=", Op::GE, 4},     {"&&", Op::LOGICAL_AND, 3},
    {"||", Op::LOGICAL_OR, 2},
};

constexpr bool is_comparison(Op op) { return op >= Op::EQ && op <= Op::GE; }

constexpr int64_t truth(bool b) { return b ? -1 : 0; }

// A constant value.
Value constant(int64_t number) {
  Value v;
  v.number = number;
  return v;
}

// A value in a section, from a symbol when `symbol` is not empty.
Value in_section(int64_t number, int section, std::string_view symbol, bool known = true,
                 uint32_t stretch = NO_STRETCH) {
  Value v = constant(number);
  v.section = section;
  v.symbol = symbol;
  v.known = known;
  v.stretch = stretch;
  return v;
}

// The binary operator a token spells, or null.
const BinaryOp* binary_op(const Token& t) {
  if (t.kind != TokenKind::OPERATOR || t.text.empty() || t.text.size() > 2) return nullptr;
  // Every operator is one or two characters: they are compared as such.
  const size_t size = t.text.size();
  for (const BinaryOp& b : BINARY_OPS) {
    if (b.text.size() == size && b.text[0] == t.text[0] && (size == 1 || b.text[1] == t.text[1])) return &b;
  }
  return nullptr;
}

// Whether a token's text is `text`, compared by its characters.
template <size_t N>
bool spells(std::string_view have, const char (&text)[N]) {
  if (have.size() != N - 1) return false;
  for (size_t i = 0; i + 1 < N; ++i) {
    if (have[i] != text[i]) return false;
  }
  return true;
}

// The character GNU names when it stops at a token: a string's quote (its
// text may be empty), else the token's first character.
char first_character(const Token& t) {
  return t.kind == TokenKind::STRING ? '"' : t.text.empty() ? '\n' : t.text[0];
}

// Whether two operands are one symbol, each moved by a constant at most.
bool same_symbol(const Value& l, const Value& r) {
  const auto plain = [](const Value& v) {
    return !v.symbol.empty() && v.section != SECTION_ABSOLUTE && v.section != SECTION_REGISTER && !v.negated &&
           !v.complex && !v.unfolded && !v.derived && v.reloc == Reloc::NONE;
  };
  return plain(l) && plain(r) && l.symbol == r.symbol;
}

// Whether a token is one of the unary operators that take an operand
// after them: - ~ ! +.
bool unary_operator(const Token& t) {
  return t.kind == TokenKind::OPERATOR && t.text.size() == 1 &&
         (t.text[0] == '-' || t.text[0] == '~' || t.text[0] == '!' || t.text[0] == '+');
}

// A result with no value's errors or warnings, as each evaluation begins.
void clear_result(ExprResult& r) {
  r.ok = true;
  r.error.column = 0;
  r.error.text.clear();
  r.warnings.clear();
  r.resumes = false;
}

// An operand that is one token: a number, a character, a name or a local
// label.
bool simple_operand(const Token& t) {
  return t.kind == TokenKind::NUMBER || t.kind == TokenKind::CHAR || t.kind == TokenKind::NAME ||
         t.kind == TokenKind::LOCAL_REF;
}

class Evaluator {
 public:
  Evaluator(const Token* tokens, size_t count, const ExprContext& context, ExprResult& result)
      : tokens_(tokens), count_(count), context_(context), result_(result) {}
  void run();
  // run() for an expression of one name, which is the name's value.
  void one_name();
  // run() for a unary operator on one operand (`-8`) or two operands
  // joined by a binary operator (`A+4`), each operand a number, a
  // character, a name or a local label (simple_operand).
  void flat();

 private:
  Value expression(int rank);
  Value operand();
  Value nested_operand();
  Value unary(const Token& op, Value v);
  Value symbol(const Token& t);
  Value apply(const BinaryOp& b, const Token& at, const Value& l, const Value& r);
  Value combine(const BinaryOp& b, const Token& at, Value l, Value r);
  int64_t fold(Op op, const Token& at, int64_t l, int64_t r);
  bool reloc_prefix(Reloc& reloc);
  std::string_view section_text(const Value& v) const;
  // A result with no value, error or warning yet, as each run begins.
  void start();
  void fail(const Token* at, std::string text);
  void warn(const Token& at, std::string_view text) {
    result_.warnings.push_back({static_cast<uint32_t>(at.column), std::string(text)});
  }
  const Token* peek() const { return pos_ < count_ ? &tokens_[pos_] : nullptr; }
  template <size_t N>
  bool at_operator(const char (&text)[N]) const {
    const Token* t = peek();
    return t && t->kind == TokenKind::OPERATOR && spells(t->text, text);
  }

  const Token* tokens_;
  size_t count_;
  const ExprContext& context_;
  size_t pos_ = 0;
  int depth_ = 0;  // operands open around the one being read
  ExprResult& result_;
};

void Evaluator::start() { clear_result(result_); }

void Evaluator::run() {
  start();
  result_.value = Value{};
  result_.next = 0;
  Reloc reloc = Reloc::NONE;
  if (context_.relocations && reloc_prefix(reloc)) {
    Value v = expression(0);
    if (reloc == Reloc::HI && v.section == SECTION_ABSOLUTE) v.number = hi_part(v.number);
    if (reloc == Reloc::LO && v.section == SECTION_ABSOLUTE) v.number = lo_part(v.number);
    v.reloc = reloc;
    result_.value = v;
  } else if (result_.ok) {
    result_.value = expression(0);
  }
  result_.next = pos_;
}

void Evaluator::one_name() {
  start();
  pos_ = 1;
  result_.value = symbol(tokens_[0]);
  result_.next = 1;
}

void Evaluator::flat() {
  start();
  if (count_ == 2) {
    const Token& op = tokens_[0];
    pos_ = 1;
    result_.value = unary(op, nested_operand());
    result_.next = 2;
    return;
  }
  const Value left = nested_operand();
  const Token& at = tokens_[1];
  const BinaryOp* b = binary_op(at);
  ++pos_;
  Value right = nested_operand();
  if (right.absent && result_.ok) {
    warn(at, "missing operand; zero assumed");
    right = Value{};
  }
  result_.value = apply(*b, at, left, right);
  result_.next = 3;
}

// A leading "%hi" or "%lo" (any case); false, with nothing read, for
// anything else, and false with an error for an unbalanced parenthesis after
// it or another "%" word.
bool Evaluator::reloc_prefix(Reloc& reloc) {
  if (count_ < 2 || !at_operator("%") || tokens_[1].kind != TokenKind::NAME) return false;
  if (same_ignoring_case(tokens_[1].text, "hi")) {
    reloc = Reloc::HI;
  } else if (same_ignoring_case(tokens_[1].text, "lo")) {
    reloc = Reloc::LO;
  } else {
    fail(&tokens_[0], "bad expression");
    return false;
  }
  pos_ = 2;
  int depth = 0;
  for (size_t i = 2; i < count_ && (i == 2 || depth > 0); ++i) {
    if (tokens_[i].kind == TokenKind::OPERATOR && spells(tokens_[i].text, "(")) ++depth;
    if (tokens_[i].kind == TokenKind::OPERATOR && spells(tokens_[i].text, ")")) --depth;
  }
  if (depth > 0) {
    fail(&tokens_[2], "missing ')'");
    return false;
  }
  return true;
}

// GNU's expr(rank): operands joined by operators of ranks above `rank`.
Value Evaluator::expression(int rank) {
  Value left = operand();
  while (result_.ok) {
    const Token* t = peek();
    const BinaryOp* b = t ? binary_op(*t) : nullptr;
    if (!b || b->rank <= rank) break;
    ++pos_;
    Value right = expression(b->rank);
    if (right.absent && result_.ok) {
      warn(*t, "missing operand; zero assumed");
      right = Value{};
    }
    left = apply(*b, *t, left, right);
  }
  return left;
}

// An operand, nested at most MOST_NESTING deep: parentheses and unary
// operators each open one, and deeper text is an error rather than a
// stack run out.
Value Evaluator::operand() {
  if (depth_ >= MOST_NESTING) {
    fail(peek(), "expression nested too deeply");
    return Value{};
  }
  ++depth_;
  Value v = nested_operand();
  --depth_;
  return v;
}

Value Evaluator::nested_operand() {
  const Token* t = peek();
  if (!t || (t->kind == TokenKind::OPERATOR && spells(t->text, ","))) {
    Value v;
    v.absent = true;
    return v;
  }
  ++pos_;
  switch (t->kind) {
    case TokenKind::NUMBER:
    {
      Value v = constant(static_cast<int64_t>(t->number));
      v.absent = t->absent;
      v.big = t->big;
      return v;
    }
    case TokenKind::CHAR:
      return constant(static_cast<int64_t>(t->number));
    case TokenKind::NAME:
    case TokenKind::LOCAL_REF:
      return symbol(*t);
    case TokenKind::OPERATOR:
      if (spells(t->text, "(")) {
        Value v = expression(0);
        if (at_operator(")")) {
          ++pos_;
        } else if (result_.ok) {
          const Token* next = peek();
          fail(next, std::string("found '") + (next ? first_character(*next) : '\n') + "', expected: ')'");
        }
        return v;
      }
      if (unary_operator(*t)) return unary(*t, operand());
      if (spells(t->text, "!!")) return unary(*t, unary(*t, operand()));  // two unary "!"
      break;
    default:
      break;
  }
  if (result_.ok) result_.resumes = true;
  fail(t, "bad expression");
  return Value{};
}

// A unary operator applied to its operand.
Value Evaluator::unary(const Token& op, Value v) {
  if (!result_.ok || spells(op.text, "+")) return v;
  if (!v.known) {
    v.derived = true;
    return v;
  }
  // An undefined symbol stays one, for the linker's message; less itself
  // it is no constant.
  if (v.section == SECTION_UNDEFINED) {
    v.derived = true;
    return v;
  }
  if (v.section == SECTION_REGISTER) {
    fail(&op, "invalid operand (" + std::string(section_text(v)) + " section) for `" + std::string(op.text) + "'");
    return v;
  }
  if (v.section != SECTION_ABSOLUTE) {
    // A label: `!` tests its offset in the section, `-` negates it; `~`
    // and anything on a negated label GNU refuses.
    if (op.text[0] == '!' && !v.negated) return constant(v.number == 0 ? 1 : 0);
    if (spells(op.text, "-") && !v.negated) {
      v.number = static_cast<int64_t>(0 - static_cast<uint64_t>(v.number));
      v.negated = true;
      // A label with a constant on it is an expression of its own, which
      // no word can hold negated.
      if (v.addend != 0) v.complex = true;
      v.reloc = Reloc::NONE;
      return v;
    }
    // GNU names the negation it cannot apply, whatever operator is on it.
    fail(&op, "invalid operand (" + std::string(section_text(v)) + " section) for `" +
                  std::string(v.negated ? "-" : op.text) + "'");
    return v;
  }
  const uint64_t n = static_cast<uint64_t>(v.number);
  if (spells(op.text, "-")) v.number = static_cast<int64_t>(0 - n);
  if (spells(op.text, "~")) v.number = static_cast<int64_t>(~n);
  if (op.text[0] == '!') v.number = n == 0 ? 1 : 0;
  v.absent = false;
  return v;
}

// A name's value: "." the location counter, else the symbol's.
Value Evaluator::symbol(const Token& t) {
  if (spells(t.text, ".")) {
    return in_section(context_.location, context_.location_section, {}, true, context_.location_stretch);
  }
  // A register's name, which the lexer looked up (0 for none).
  if (const uint8_t packed = t.reg(); packed != 0) {
    return in_section(register_value(unpack_register(packed)), SECTION_REGISTER, t.text);
  }
  const SymbolInfo info = context_.symbols.lookup(t.text);
  switch (info.state) {
    case SymbolState::DEFINED: {
      Value v = in_section(info.value, info.section, t.text, true, info.stretch);
      v.late = info.late;
      return v;
    }
    case SymbolState::UNDEFINED:
      return in_section(0, SECTION_UNDEFINED, t.text);
    case SymbolState::NOT_YET_KNOWN:
      break;
  }
  return in_section(0, SECTION_UNDEFINED, t.text, false);
}

std::string_view Evaluator::section_text(const Value& v) const {
  if (v.section == SECTION_ABSOLUTE) return "*ABS*";
  if (v.section == SECTION_UNDEFINED) return "*UND*";
  if (v.section == SECTION_REGISTER) return "*GAS `reg' section*";
  return context_.symbols.section_name(v.section);
}

// A binary operator applied, and what its result takes from its operands:
// a distance across stretches is late, as is anything made from a late
// value; a label negated with a constant on it stays complex.
Value Evaluator::apply(const BinaryOp& b, const Token& at, const Value& l, const Value& r) {
  Value v = combine(b, at, l, r);
  if (!result_.ok) return v;
  const bool l_symbolic = !l.known || l.section > SECTION_ABSOLUTE;
  const bool r_symbolic = !r.known || r.section > SECTION_ABSOLUTE;
  v.unfolded = l.unfolded || r.unfolded ||
               (b.op == Op::SUB && l_symbolic && r_symbolic && !same_symbol(l, r) && (!l.known || !r.known));
  if (!l.known || !r.known) return v;
  v.late = l.late || r.late;
  v.complex = l.complex || r.complex;
  if (b.op == Op::SUB && l.section == r.section && l.section > SECTION_ABSOLUTE && l.stretch != r.stretch &&
      l.stretch != NO_STRETCH && r.stretch != NO_STRETCH && !l.negated && !r.negated) {
    v.late = true;
    v.unfolded = true;
  }
  if (b.op == Op::SUB && l.section == SECTION_ABSOLUTE && r.section > SECTION_ABSOLUTE && r.addend != 0) {
    v.complex = true;
  }
  // A label moved by a constant carries it, in 64 bits that wrap as the
  // values do.
  const auto wrapped = [](uint64_t sum) { return static_cast<int64_t>(sum); };
  if (v.section > SECTION_ABSOLUTE && !v.negated) {
    if (b.op == Op::ADD) {
      v.addend = wrapped(static_cast<uint64_t>(l.addend) + static_cast<uint64_t>(r.addend) +
                         static_cast<uint64_t>(l.section == SECTION_ABSOLUTE ? l.number : r.number));
    }
    if (b.op == Op::SUB && r.section == SECTION_ABSOLUTE) {
      v.addend = wrapped(static_cast<uint64_t>(l.addend) - static_cast<uint64_t>(r.number));
    }
  }
  return v;
}

// Two operands joined: constants fold; a constant moves a label or an
// undefined symbol by + or -; two labels of one section subtract and
// compare to a constant; any other mix is an error.
Value Evaluator::combine(const BinaryOp& b, const Token& at, Value l, Value r) {
  if (!result_.ok) return l;
  // A symbol less itself is the difference of the constants on the two,
  // whether or not the symbol is defined yet.
  if (b.op == Op::SUB && same_symbol(l, r)) return constant(fold(Op::SUB, at, l.number, r.number));
  if (!l.known || !r.known) {
    // A symbol not defined yet carries the constant that moves it, for
    // the difference above.
    // Any other operator makes a value that is no longer that symbol.
    Value& unknown = l.known ? r : l;
    const Value& other = l.known ? l : r;
    if (other.known && other.section == SECTION_ABSOLUTE && !other.big &&
        (b.op == Op::ADD || (b.op == Op::SUB && !l.known))) {
      unknown.number = fold(b.op, at, l.number, r.number);
    } else {
      unknown.derived = true;
    }
    return unknown;
  }
  const bool l_abs = l.section == SECTION_ABSOLUTE;
  const bool r_abs = r.section == SECTION_ABSOLUTE;
  // A negated label only moves by a constant.
  if ((l.negated || r.negated) && !((b.op == Op::ADD && (l_abs || r_abs)) || (b.op == Op::SUB && r_abs))) {
    const Value& label = l.negated ? l : r;
    fail(&at, "invalid operand (" + std::string(section_text(label)) + " section) for `-'");
    return l;
  }
  // A constant less a label is the label negated, moved.
  if (b.op == Op::SUB && l_abs && r.section > SECTION_ABSOLUTE) {
    r.number = fold(Op::SUB, at, l.number, r.number);
    r.negated = true;
    return r;
  }
  if (l_abs && r_abs) {
    // A number too wide for 64 bits counts as 0 in arithmetic.
    if (l.big) {
      warn(at, "left operand is a bignum; integer 0 assumed");
      l.number = 0;
    }
    if (r.big) {
      warn(at, "right operand is a bignum; integer 0 assumed");
      r.number = 0;
    }
    return constant(fold(b.op, at, l.number, r.number));
  }
  if (b.op == Op::ADD && (l_abs || r_abs)) {
    Value v = l_abs ? r : l;
    v.number = fold(Op::ADD, at, l.number, r.number);
    return v;
  }
  if (b.op == Op::SUB && r_abs) {
    l.number = fold(Op::SUB, at, l.number, r.number);
    return l;
  }
  const bool one_section = l.section == r.section && l.section > SECTION_ABSOLUTE;
  if (one_section && (b.op == Op::SUB || is_comparison(b.op))) return constant(fold(b.op, at, l.number, r.number));
  if (b.op == Op::SUB) {
    fail(&at, "can't resolve " + std::string(section_text(l)) + " - " + std::string(r.symbol));
  } else {
    fail(&at, "invalid operands (" + std::string(section_text(l)) + " and " + std::string(section_text(r)) +
                  " sections) for `" + std::string(b.text) + "'");
  }
  return l;
}

// GNU's arithmetic on two constants: 64 bits wrapping; a division by zero
// divides by one; a shift outside 0..63 gives 0; a true comparison is -1.
int64_t Evaluator::fold(Op op, const Token& at, int64_t l, int64_t r) {
  const uint64_t ul = static_cast<uint64_t>(l);
  const uint64_t ur = static_cast<uint64_t>(r);
  if ((op == Op::DIV || op == Op::MOD) && r == 0) {
    warn(at, "division by zero");
    r = 1;
  }
  if ((op == Op::SHL || op == Op::SHR) && (r < 0 || r > 63)) {
    char text[96];
    std::snprintf(text, sizeof text, "shift count out of range (%" PRId64 " is not between 0 and 63)", r);
    warn(at, text);
    return 0;
  }
  switch (op) {
    case Op::MUL: return static_cast<int64_t>(ul * ur);
    case Op::DIV: return r == -1 ? static_cast<int64_t>(0 - ul) : l / r;
    case Op::MOD: return r == -1 ? 0 : l % r;
    case Op::SHL: return static_cast<int64_t>(ul << r);
    case Op::SHR: return static_cast<int64_t>(ul >> r);
    case Op::OR: return l | r;
    case Op::OR_NOT: return l | ~r;
    case Op::XOR: return l ^ r;
    case Op::AND: return l & r;
    case Op::ADD: return static_cast<int64_t>(ul + ur);
    case Op::SUB: return static_cast<int64_t>(ul - ur);
    case Op::EQ: return truth(l == r);
    case Op::NE: return truth(l != r);
    case Op::LT: return truth(l < r);
    case Op::GT: return truth(l > r);
    case Op::LE: return truth(l <= r);
    case Op::GE: return truth(l >= r);
    case Op::LOGICAL_AND: return l != 0 && r != 0 ? 1 : 0;
    case Op::LOGICAL_OR: return l != 0 || r != 0 ? 1 : 0;
  }
  return 0;
}

void Evaluator::fail(const Token* at, std::string text) {
  if (!result_.ok) return;
  result_.ok = false;
  result_.error = {at ? static_cast<uint32_t>(at->column) : 0u, std::move(text)};
}

}  // namespace

ExprResult evaluate(const Token* tokens, size_t count, const ExprContext& context) {
  ExprResult result;
  Evaluator(tokens, count, context, result).run();
  return result;
}

void evaluate_into(const Token* tokens, size_t count, const ExprContext& context, ExprResult& out) {
  // The first case: an operand of one number, most of them, is its value.
  if (count == 1 && tokens[0].kind == TokenKind::NUMBER) {
    clear_result(out);
    out.value = constant(static_cast<int64_t>(tokens[0].number));
    out.value.absent = tokens[0].absent;
    out.value.big = tokens[0].big;
    out.next = 1;
    return;
  }
  // The second: an operand of one name is the name's value.
  if (count == 1 && tokens[0].kind == TokenKind::NAME) {
    Evaluator(tokens, count, context, out).one_name();
    return;
  }
  // The third: a unary operator on one such operand, or two joined by a
  // binary operator.
  if (count == 2 && unary_operator(tokens[0]) && simple_operand(tokens[1])) {
    Evaluator(tokens, count, context, out).flat();
    return;
  }
  if (count == 3 && simple_operand(tokens[0]) && simple_operand(tokens[2]) && binary_op(tokens[1]) != nullptr) {
    Evaluator(tokens, count, context, out).flat();
    return;
  }
  Evaluator(tokens, count, context, out).run();
}

std::optional<std::string> truncation_warning(const Value& v, int bytes) {
  if (bytes >= 8) return std::nullopt;
  if (v.big) return "bignum truncated to " + std::to_string(bytes) + " bytes";
  const uint64_t n = static_cast<uint64_t>(v.number);
  const uint64_t high = ~uint64_t{0} << (8 * bytes);
  if ((n & high) == 0 || (n & high) == high) return std::nullopt;
  char text[80];
  std::snprintf(text, sizeof text, "value 0x%" PRIx64 " truncated to 0x%" PRIx64, n, n & ~high);
  return text;
}

std::optional<std::string> message_after_error(const ExprResult& r, const Token* tokens, size_t count) {
  if (r.ok || !r.resumes || r.next >= count || binary_op(tokens[r.next]) != nullptr) return std::nullopt;
  return junk_message(tokens[r.next]);
}

std::string junk_message(const Token& t) {
  const char c = first_character(t);
  // A byte that does not print is given by its value.
  if (!std::isprint(static_cast<unsigned char>(c))) {
    char value[8];
    std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return std::string("junk at end of line, first unrecognized character valued ") + value;
  }
  std::string text = "junk at end of line, first unrecognized character is `";
  text.push_back(c);
  text.push_back('\'');
  return text;
}

}  // namespace gnu
