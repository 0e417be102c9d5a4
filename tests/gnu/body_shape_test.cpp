// Macro bodies read once into tokens with holes: which bodies get a shape,
// and that a use hands over the very tokens (kinds, texts, values, lines,
// columns, registers) that reading its substituted text would give, for
// the uses a shape serves and the ones it leaves to the text.
#include "gnu/body_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnu/expansion.h"

namespace {

// The statement layer's part, as the assembler plays it: each text read
// statement by statement through `control`, the statements assembled kept.
class Host : public gnu::ExpansionHost {
 public:
  struct Seen {
    uint32_t line;
    std::vector<gnu::Token> tokens;
  };
  gnu::Expansion expansion{*this};
  std::vector<Seen> seen;
  std::vector<std::string> messages;

  void walk(std::string_view text, std::string_view file, uint32_t first_line, uint32_t frame, int depth) {
    gnu::Lexer lexer(text, file, first_line);
    gnu::Statement raw;
    while (lexer.next_statement(raw)) {
      if (raw.count == 0) continue;
      const gnu::Place at{file, raw.line, frame};
      const gnu::Step step = expansion.control(raw.tokens, raw.count, at, lexer, depth);
      if (step == gnu::Step::STOP) break;
      if (step == gnu::Step::ASSEMBLE) assemble_statement(at, raw.tokens, raw.count, depth);
      if (expansion.stopping()) break;
    }
  }
  void report(const gnu::Place& at, const char* kind, const std::string& text) override {
    messages.push_back(std::to_string(at.line) + ": " + kind + ": " + text);
  }
  gnu::ExprResult evaluate_here(const gnu::Token* t, size_t n) override {
    // A number alone is its value; nothing else is asked here.
    gnu::ExprResult r;
    r.next = n;
    r.value.number = n > 0 ? static_cast<int64_t>(t[0].number) : 0;
    return r;
  }
  bool symbol_defined(std::string_view) override { return false; }
  void read_text(std::string_view text, std::string_view file, uint32_t first_line, uint32_t frame,
                 int depth) override {
    walk(text, file, first_line, frame, depth);
  }
  void assemble_statement(const gnu::Place& at, const gnu::Token* t, size_t n, int) override {
    seen.push_back({at.line, std::vector<gnu::Token>(t, t + n)});
  }
  void print_line(const std::string&) override {}
};

std::string written(const std::vector<gnu::Token>& tokens) {
  std::string out;
  for (const gnu::Token& t : tokens) {
    if (!out.empty()) out += ' ';
    out.append(t.text.data(), t.text.size());
  }
  return out;
}

struct UseCase {
  const char* header;  // the .macro line's operands
  const char* body;
  const char* arguments;
  bool shaped;  // the body gets a shape
};

TEST(BodyShape, UseHandsOverTheTokensOfItsSubstitutedText) {
  const UseCase cases[] = {
      // Values of one token and of two, and a default: the columns after
      // each move by what the value adds.
      {"m rd, rs, k=1", "\taddiu \\rd, \\rs, \\k\n", "$t0, $t1, -5", true},
      {"m rd, rs, k=1", "\taddiu \\rd, \\rs, \\k\n", "$a0, $a1", true},
      {"m rd, rs, k=1", "\taddiu \\rd,\\rs,(\\k) # note\n\tori \\rd, \\rd, \\k*2\n", "$s0 $s1 0x1f", true},
      // The counter inside names, and a label of its own.
      {"c rd", "\taddiu \\rd,$0,3\n.Lloop\\@:\n\tbnez \\rd, .Lloop\\@\n\tnop\n", "$v0", true},
      // A value naming the statement's directive; one label a value names.
      {"op d, l", "\\l: \\d 7\n", ".word, here", true},
      // Values no hole takes as they are: with a blank, with '<', empty
      // between two operators that join without it.
      {"w a", "\t.word \\a\n", "\"1 + 2\"", true},
      {"w a", "\t.word 1 \\a 2\n", "<", true},
      {"j a", "\t.word 1 <\\a< 2\n", "", true},
      // Bodies that get no shape: parameters that join, one inside a name,
      // a separator, the counter at a name's start.
      {"t a, b", "\t.word \\a\\b\n", "1, 2", false},
      {"t a", "\t.word x\\a\n", "1", false},
      {"t a", "\t.word \\a\\()0\n", "1", false},
      {"t a", "\\@x: .word 1\n", "1", false},
      // A character before a parameter takes the digits of its value.
      {"t a", "\t.byte 'a\\a\n", "5", false},
  };
  for (const UseCase& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " / " + c.arguments);
    Host host;
    const std::string name = std::string(c.header).substr(0, std::string(c.header).find(' '));
    host.walk(".macro " + std::string(c.header) + "\n" + c.body + ".endm\n", "t.s", 1, 0, 0);

    gnu::MacroDefinition m;
    std::string message;
    ASSERT_TRUE(gnu::parse_macro_header(gnu::scrub_operands(c.header), m, message));
    std::vector<std::string> names;
    for (const gnu::MacroParameter& p : m.parameters) names.push_back(p.name);
    EXPECT_EQ(gnu::shape_body(c.body, names, true) != nullptr, c.shaped);
    std::vector<std::string_view> views;
    std::vector<std::string> scratch;
    const std::string scrubbed = gnu::scrub_operands(c.arguments);
    ASSERT_TRUE(gnu::bind_arguments(m, scrubbed, views, scratch));
    const std::vector<std::string> values(views.begin(), views.end());
    // Used twice: the second use meets the values read by the first.
    for (uint64_t counter = 0; counter < 2; ++counter) {
      const size_t before = host.seen.size();
      host.walk(" " + name + " " + c.arguments + "\n", "t.s", 9, 0, 0);
      EXPECT_TRUE(host.messages.empty()) << host.messages.front();
      // What the text the use makes reads as, from the body's first line.
      const std::string text = gnu::substitute(c.body, names, values, &counter);
      gnu::Lexer lexer(text, "t.s", 2);
      gnu::Statement raw;
      size_t k = before;
      while (lexer.next_statement(raw)) {
        if (raw.count == 0) continue;
        ASSERT_LT(k, host.seen.size());
        const Host::Seen& got = host.seen[k++];
        EXPECT_EQ(got.line, raw.line);
        ASSERT_EQ(got.tokens.size(), raw.count) << written(got.tokens);
        for (size_t i = 0; i < raw.count; ++i) {
          const gnu::Token& a = got.tokens[i];
          const gnu::Token& b = raw.tokens[i];
          EXPECT_EQ(a.kind, b.kind) << i;
          EXPECT_EQ(a.text, b.text) << i;
          EXPECT_EQ(a.number, b.number) << i;
          EXPECT_EQ(a.line, b.line) << i;
          EXPECT_EQ(a.column, b.column) << b.text;
          EXPECT_EQ(a.reg(), b.reg()) << b.text;
          EXPECT_EQ(a.reg_decided(), b.reg_decided()) << b.text;
        }
      }
      EXPECT_EQ(k, host.seen.size());
    }
  }
}

// What uses of bodies with repetitions and conditionals assemble, line by
// line, with the text's own way for the values a shape does not serve.
TEST(BodyShape, RepetitionsAndConditionalsInShapedBodies) {
  struct Case {
    const char* source;
    std::vector<std::string> assembled;  // "LINE: tokens"
    std::vector<std::string> messages = {};
  };
  const Case cases[] = {
      {".macro s rd, n\n\t.rept \\n\n\taddiu \\rd, \\rd, 1\n\t.endr\n\t.endm\n\ts $t2, 2\n\ts $t3, 1\n",
       {"3: addiu $t2 , $t2 , 1", "3: addiu $t2 , $t2 , 1", "3: addiu $t3 , $t3 , 1"}},
      {".macro c a, b\n\t.irp r, \\a, \\b\n\tor \\r, $0, $0\n\t.endr\n\t.endm\n\tc $t0, $t1\n",
       {"3: or $t0 , $0 , $0", "3: or $t1 , $0 , $0"}},
      // A value naming a repetition is no value for a hole: the text's way.
      {".macro op d\n\t\\d 2\n\t.word 1\n\t.endr\n\t.endm\n\top .rept\n", {"3: .word 1", "3: .word 1"}},
      {".macro p m\n\t.if \\m == 1\n\t.word 1\n\t.elseif \\m == 2\n\t.word 2\n\t.else\n\t.word 3\n"
       "\t.endif\n\t.word 9\n\t.endm\n\tp 2\n\tp 1\n\tp 5\n",
       {"5: .word 2", "9: .word 9", "3: .word 1", "9: .word 9", "7: .word 3", "9: .word 9"}},
      {".macro q k\n\t.ifnb \\k\n\t.word \\k\n\t.endif\n\t.endm\n\tq\n\tq 4\n", {"3: .word 4"}},
      // A macro that purges itself goes on to its body's end; .exitm
      // leaves it there.
      {".macro g\n\t.purgem g\n\t.word 1\n\t.exitm\n\t.word 2\n\t.endm\n\tg\n", {"3: .word 1"}},
      // A name that becomes a macro after a use is a use the next time.
      {".macro a\n\tfoo 1\n\t.endm\n\ta\n.macro foo x\n\t.word \\x\n\t.endm\n\ta\n",
       {"2: foo 1", "6: .word 1"}},
      {".macro foo\n\t.word 1\n\t.endm\n.macro a\n\tfoo\n\t.endm\n\ta\n\t.purgem foo\n\ta\n",
       {"2: .word 1", "5: foo"}},
      // A value at a line's start in a repetition's body may be its
      // closing line: such a body is read as text.
      {".macro r e\n\t.rept 2\n\\e\n\t.word 1\n\t.endr\n\t.endm\n\tr .endr\n", {"4: .word 1"},
       {"5: Warning: .endr encountered without preceding .rept, .irp, or .irpc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Host host;
    host.walk(c.source, "t.s", 1, 0, 0);
    EXPECT_EQ(host.messages, c.messages);
    std::vector<std::string> got;
    for (const Host::Seen& s : host.seen) got.push_back(std::to_string(s.line) + ": " + written(s.tokens));
    EXPECT_EQ(got, c.assembled);
  }
}

// The names a use reads are kept for the next uses in a table of a few;
// the statements made keep their own texts when the table forgets them.
TEST(BodyShape, ValuesOutlastTheTableOfNamesRead) {
  Host host;
  std::string source = ".macro w a\n\t.word \\a\n\t.endm\n";
  for (int i = 0; i < 600; ++i) source += "\tw n" + std::to_string(i) + "\n\tw n" + std::to_string(i) + "\n";
  host.walk(source, "t.s", 1, 0, 0);
  ASSERT_EQ(host.seen.size(), 1200u);
  for (size_t k = 0; k < host.seen.size(); ++k) {
    EXPECT_EQ(written(host.seen[k].tokens), ".word n" + std::to_string(k / 2)) << k;
  }
}

TEST(BodyShape, ValuesThatFitAHole) {
  for (const char* value : {"$t0", "-5", "0x1f", "a+b", "~(x*2)", ".word", ".L1", ""}) {
    EXPECT_TRUE(gnu::fits_hole(value)) << value;
  }
  for (const char* value : {"a b", "1,2", "a<b", "x=1", "\"s\"", "'c", "a/b", "#", ".rept", ".IRP",
                            ".irpc", ".macro"}) {
    EXPECT_FALSE(gnu::fits_hole(value)) << value;
  }
}

}  // namespace
