// Fuzzes the GNU syntax's expressions: every statement of the input, as the
// lexer reads it, is evaluated from its start and after each comma, from a
// copy of its tokens of exactly their size (so that a read past the count
// is caught), with constants, labels of two sections, names not yet known
// and undefined names. The evaluation stops inside its tokens; a value that
// is known in a first pass is the same once the names not yet known are
// defined; and on tokens that are only numbers, character literals,
// parentheses and operators, a known constant is what a plain model of the
// operators at their ranks computes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "gnu/expression.h"
#include "gnu/lexer.h"

namespace {

using gnu::SymbolInfo;
using gnu::SymbolState;
using GnuToken = gnu::Token;
using gnu::TokenKind;

class Symbols : public gnu::SymbolSource {
 public:
  explicit Symbols(bool first_pass) : first_pass_(first_pass) {}
  SymbolInfo lookup(std::string_view name) const override {
    auto defined = [](int section, int64_t value) { return SymbolInfo{SymbolState::DEFINED, section, value}; };
    if (name == "c") return defined(gnu::SECTION_ABSOLUTE, 3);
    if (name == "m") return defined(gnu::SECTION_ABSOLUTE, INT64_MIN);
    if (name == "big") return defined(gnu::SECTION_ABSOLUTE, INT64_MAX);
    if (name == "start") return defined(1, 0x100);
    if (name == "loop") return defined(1, 0x80000400);
    if (name == "table") return defined(2, 0x10);
    if (name == "later" || name == "fwd") {
      // Defined further down: not yet known in a first pass.
      if (first_pass_) return SymbolInfo{SymbolState::NOT_YET_KNOWN, gnu::SECTION_ABSOLUTE, 0};
      return name == "later" ? defined(gnu::SECTION_ABSOLUTE, -7) : defined(1, 0x200);
    }
    return SymbolInfo{SymbolState::UNDEFINED, gnu::SECTION_UNDEFINED, 0};
  }
  std::string_view section_name(int section) const override { return section == 1 ? ".text" : ".data"; }

 private:
  bool first_pass_;
};

// GNU's operators on constants, written from their description: unary
// - ~ ! + bind tightest; then * / % << >> (8), | ! ^ & !! (7), + - (5), the
// comparisons (4), && (3), || (2); equal ranks group to the left.
class Model {
 public:
  Model(const GnuToken* tokens, size_t count) : t_(tokens), n_(count) {}

  // The value of all the tokens, or nothing where the model is not sure:
  // a token outside its subset, a missing operand, a token left over.
  std::optional<int64_t> run() {
    for (size_t i = 0; i < n_; ++i) {
      const GnuToken& t = t_[i];
      if (t.kind == TokenKind::NUMBER && !t.big && !t.absent) continue;
      if (t.kind == TokenKind::CHAR) continue;
      if (t.kind == TokenKind::OPERATOR && t.text != "," && t.text != ":" && t.text != "=") continue;
      return std::nullopt;
    }
    if (n_ > 0 && t_[0].kind == TokenKind::OPERATOR && t_[0].text == "%") return std::nullopt;
    const std::optional<uint64_t> v = expr(0);
    if (!v || i_ != n_) return std::nullopt;
    return static_cast<int64_t>(*v);
  }

 private:
  static int rank(std::string_view op) {
    if (op == "*" || op == "/" || op == "%" || op == "<<" || op == ">>") return 8;
    if (op == "|" || op == "!" || op == "^" || op == "&" || op == "!!") return 7;
    if (op == "+" || op == "-") return 5;
    if (op == "==" || op == "!=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return 4;
    if (op == "&&") return 3;
    if (op == "||") return 2;
    return 0;
  }

  const GnuToken* peek() const { return i_ < n_ ? &t_[i_] : nullptr; }

  std::optional<uint64_t> expr(int above) {
    std::optional<uint64_t> left = operand();
    while (left) {
      const GnuToken* t = peek();
      if (!t || t->kind != TokenKind::OPERATOR) break;
      const int r = rank(t->text);
      if (r == 0 || r <= above) break;
      ++i_;
      const std::optional<uint64_t> right = expr(r);
      if (!right) return std::nullopt;
      left = apply(t->text, *left, *right);
    }
    return left;
  }

  std::optional<uint64_t> operand() {
    const GnuToken* t = peek();
    if (!t || ++depth_ > 200) return std::nullopt;
    ++i_;
    std::optional<uint64_t> v;
    if (t->kind != TokenKind::OPERATOR) {
      v = t->number;
    } else if (t->text == "(") {
      v = expr(0);
      const GnuToken* close = peek();
      if (!close || close->kind != TokenKind::OPERATOR || close->text != ")") return std::nullopt;
      ++i_;
    } else if (t->text == "-" || t->text == "~" || t->text == "!" || t->text == "+" || t->text == "!!") {
      v = operand();
      if (v && t->text == "-") v = 0 - *v;
      if (v && t->text == "~") v = ~*v;
      if (v && t->text == "!") v = *v == 0 ? 1 : 0;
      if (v && t->text == "!!") v = *v != 0 ? 1 : 0;
    }
    --depth_;
    return v;
  }

  static uint64_t apply(std::string_view op, uint64_t l, uint64_t r) {
    const int64_t sl = static_cast<int64_t>(l);
    int64_t sr = static_cast<int64_t>(r);
    const uint64_t all = ~uint64_t{0};
    if (op == "*") return l * r;
    if (op == "/" || op == "%") {
      if (sr == 0) sr = 1;
      if (sr == -1) return op == "/" ? 0 - l : 0;  // wraps for the least number
      return static_cast<uint64_t>(op == "/" ? sl / sr : sl % sr);
    }
    if (op == "<<" || op == ">>") {
      if (sr < 0 || sr > 63) return 0;
      return op == "<<" ? l << sr : l >> sr;
    }
    if (op == "|") return l | r;
    if (op == "!") return l | ~r;
    if (op == "^" || op == "!!") return l ^ r;
    if (op == "&") return l & r;
    if (op == "+") return l + r;
    if (op == "-") return l - r;
    if (op == "==") return sl == sr ? all : 0;
    if (op == "!=" || op == "<>") return sl != sr ? all : 0;
    if (op == "<") return sl < sr ? all : 0;
    if (op == ">") return sl > sr ? all : 0;
    if (op == "<=") return sl <= sr ? all : 0;
    if (op == ">=") return sl >= sr ? all : 0;
    if (op == "&&") return l != 0 && r != 0 ? 1 : 0;
    return l != 0 || r != 0 ? 1 : 0;  // ||
  }

  const GnuToken* t_;
  size_t n_;
  size_t i_ = 0;
  int depth_ = 0;
};

void check(const std::vector<GnuToken>& tokens) {
  const Symbols first(true);
  const Symbols second(false);
  const gnu::ExprContext in_first{first, 0x104, 1};
  const gnu::ExprContext in_second{second, 0x104, 1};
  // A copy of exactly the tokens' size, so that reading past it is caught.
  const std::vector<GnuToken> exact(tokens.begin(), tokens.end());
  const gnu::ExprResult a = gnu::evaluate(exact.data(), exact.size(), in_first);
  const gnu::ExprResult b = gnu::evaluate(exact.data(), exact.size(), in_second);
  for (const gnu::ExprResult* r : {&a, &b}) {
    fuzz::expect(r->next <= exact.size(), "the next token past the count");
    fuzz::expect(r->ok || !r->error.text.empty(), "a failure without a message");
    for (const gnu::ExprMessage& w : r->warnings) fuzz::expect(!w.text.empty(), "an empty warning");
    if (r->ok && r->next < exact.size()) fuzz::expect(!gnu::junk_message(exact[r->next]).empty(), "no junk message");
  }
  fuzz::expect(b.value.known || !b.ok, "a value not known once every name is defined");
  if (a.ok && a.value.known) {
    // No name that is not yet known took part: defining them changes nothing.
    fuzz::expect(b.ok, "a known value fails once the later names are defined");
    fuzz::expect(b.value.number == a.value.number && b.value.section == a.value.section,
                 "a known value changes once the later names are defined");
    fuzz::expect(b.next == a.next, "the expression's end moves once the later names are defined");
  }
  if (a.ok && a.value.known && a.value.section == gnu::SECTION_ABSOLUTE && a.next == exact.size() &&
      a.value.reloc == gnu::Reloc::NONE && !a.value.absent) {
    const std::optional<int64_t> want = Model(exact.data(), exact.size()).run();
    if (want) fuzz::expect(a.value.number == *want, "a constant differs from the model's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gnu::Lexer lexer(text, "fuzz.s");
  gnu::Statement st;
  while (lexer.next_statement(st)) {
    const std::vector<GnuToken> tokens(st.tokens, st.tokens + st.count);
    check(tokens);
    // Each operand of a list, as a directive or an instruction reads it.
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind == TokenKind::OPERATOR && tokens[i].text == ",") {
        check(std::vector<GnuToken>(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens.end()));
      }
    }
  }
  return 0;
}
