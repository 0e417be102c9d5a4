// Random expressions over every operator and rank, evaluated here and by
// the GNU assembler for MIPS (`.word EXPR`); the low 32 bits must agree.
// Skipped without the GNU tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gnu/expression.h"
#include "gnu/gnu_eval.h"

namespace {

// Both tools are needed, the assembler to make an object and objcopy to take its bytes out, so one
// of them alone counts as none.
bool gnu_tools_present() {
  return std::system("command -v mips-linux-gnu-as >/dev/null 2>&1 && "
                     "command -v mips-linux-gnu-objcopy >/dev/null 2>&1") == 0;
}

// Random expressions from a fixed seed; a divisor is always a positive
// literal, so that no division of the least 64-bit number by -1 (which
// stops GNU) is made.
class Generator {
 public:
  // Each call spends one level of depth or ends in an operand, so the recursion stops. Binary
  // results get no parentheses of their own, which leaves the grouping of a chain such as 1 + 2 <<
  // 3 to the ranks under test.
  std::string expression(int depth) {
    if (depth == 0 || pick(4) == 0) return operand();
    switch (pick(4)) {
      case 0: return std::string(1, "-~!+"[pick(4)]) + operand();
      case 1: return "(" + expression(depth - 1) + ")";
      default: break;
    }
    static const char* const ops[] = {"*", "/", "%", "<<", ">>", "|", "!", "^", "&", "+", "-",
                                      "==", "!=", "<>", "<", ">", "<=", ">=", "&&", "||"};
    const std::string op = ops[pick(std::size(ops))];
    if (op == "/" || op == "%") return expression(depth - 1) + " " + op + " " + std::to_string(1 + pick(9));
    return expression(depth - 1) + " " + op + " " + expression(depth - 1);
  }

 private:
  // The result lies in 0 to n - 1, so n must be at least 1.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  std::string operand() {
    switch (pick(6)) {
      // The factor 0x10001 copies the 16 random bits into the upper half too, so 0x1234 becomes
      // 0x12341234 and the top bit of the word comes into use.
      case 0: return "0x" + hex(pick(0x10000) * (pick(2) ? 0x10001 : 1));
      case 1: return "0" + oct(pick(512));
      case 2: return "0b" + bin(pick(64));
      case 3: return "'" + std::string(1, static_cast<char>('A' + pick(26)));
      // Decimals run to 69, past the largest shift count of 63.
      default: return std::to_string(pick(70));
    }
  }
  static std::string hex(size_t v) { std::ostringstream o; o << std::hex << v; return o.str(); }
  static std::string oct(size_t v) { std::ostringstream o; o << std::oct << v; return o.str(); }
  static std::string bin(size_t v) {
    std::string s;
    // The digit is written before the test, so zero gives 0 and not an empty string.
    do s.insert(s.begin(), char('0' + (v & 1))); while (v >>= 1);
    return s;
  }
  std::mt19937 random_{20240601};
};

// The .text bytes GNU makes of the source, or empty when it fails.
std::string gnu_text(const std::string& dir, const std::string& source) {
  // The unnamed stream closes at the end of this statement, so the source is written out before
  // the assembler opens it.
  std::ofstream(dir + "/e.s") << source;
  const std::string command = "mips-linux-gnu-as -march=vr4300 -EB -mabi=o64 -o " + dir + "/e.o " + dir +
                              "/e.s 2>" + dir + "/e.err && mips-linux-gnu-objcopy -O binary -j .text " +
                              dir + "/e.o " + dir + "/e.bin";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(dir + "/e.bin", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GnuExpressionOracle, RandomExpressionsAgreeWithGnu) {
  if (!gnu_tools_present()) {
    GTEST_SKIP() << "mips-linux-gnu-as and mips-linux-gnu-objcopy are not installed "
                    "(Debian package binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  char dir_template[] = "/tmp/quillon-gnu-expr-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Generator generator;
  gnu_test::TableSymbols symbols;
  std::vector<std::string> texts;
  std::string source = ".set noreorder\n";
  for (int i = 0; i < 400; ++i) {
    texts.push_back(generator.expression(1 + i % 5));
    source += ".word " + texts.back() + "\n";
  }
  const std::string bytes = gnu_text(dir, source);
  // The bytes are already in memory, so the directory goes before the assertions below can end the
  // test.
  std::system(("rm -rf " + dir).c_str());
  ASSERT_GE(bytes.size(), texts.size() * 4) << "GNU failed on the expressions";
  for (size_t i = 0; i < texts.size(); ++i) {
    uint32_t gnu_word = 0;
    // -EB puts the high byte first. The cast to an unsigned byte keeps a char such as 0xff from
    // being sign-extended over the bytes already gathered.
    for (size_t k = 0; k < 4; ++k) gnu_word = (gnu_word << 8) | static_cast<uint8_t>(bytes[i * 4 + k]);
    const gnu::ExprResult r = gnu_test::eval_text(texts[i], symbols);
    ASSERT_TRUE(r.ok) << texts[i] << ": " << r.error.text;
    EXPECT_EQ(static_cast<uint32_t>(r.value.number), gnu_word) << texts[i];
  }
}

}  // namespace
