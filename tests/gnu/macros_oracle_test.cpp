// GNU's macros expanded here and by the GNU assembler for MIPS itself
// (mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB, .set noreorder), linked
// with the text at $80000400: every word equal, and every warning GNU
// prints printed here for the same line. Each operand sample lies on a
// boundary of a range the expansions choose by. Skipped without the tools.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "gnu/macro_cases.h"

namespace {

using namespace gnu_test;
using gnu::MacroExpansion;

constexpr uint32_t BASE = 0x80000400u;

bool tools_present() {
  return std::system("command -v mips-linux-gnu-as >/dev/null 2>&1 && "
                     "command -v mips-linux-gnu-ld >/dev/null 2>&1 && "
                     "command -v mips-linux-gnu-objcopy >/dev/null 2>&1") == 0;
}

// A directory of its own under /tmp, removed at the end.
struct Scratch {
  Scratch() {
    char name[] = "/tmp/quillon-gnu-macros-XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string path;
};

// Values on every boundary that li, the immediates of the ALU macros and
// of the comparing branches choose by.
const std::vector<int64_t>& boundary_values() {
  static const std::vector<int64_t> values = {
      0,           1,           2,           -1,          -2,          32767,
      32768,       32769,       -32768,      -32769,      65535,       65536,
      65537,       0x12345,     0x7fff0000,  0x7fffffff,  0x80000000,  0x80000001,
      0xffff0000,  0xffff8000,  0xffff7fff,  0xfffffffe,  0xffffffff,  0x8000ffff,
      -0x7fffffff, -0x80000000, 0x10000,     0x12340000,  0x00018000,  -0x80000001,
  };
  return values;
}

// 64-bit values for dli: shifted 16-bit values, runs of ones, and random
// halves of zeros, ones and other bits.
std::vector<int64_t> wide_values() {
  std::vector<int64_t> values = boundary_values();
  for (int shift = 16; shift <= 48; shift += 4) values.push_back(int64_t{0x8001} << shift);
  for (int shift = 15; shift <= 49; shift += 2) values.push_back(int64_t{0xffff} << shift);
  values.push_back(0x7fffffffffffffff);
  values.push_back(INT64_MIN);
  values.push_back(INT64_MIN + 1);
  for (int low : {0, 3, 16, 31, 32, 40}) {
    for (int high : {33, 47, 62, 63}) {
      if (high <= low) continue;
      values.push_back(static_cast<int64_t>(((uint64_t{1} << (high - low)) - 1) << low));
    }
  }
  std::mt19937_64 random(20240611);
  const uint64_t chunks[] = {0, 0xffff, 0x8000, 0x7fff, 0x1234};
  for (int i = 0; i < 300; ++i) {
    uint64_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const uint64_t pick = random() % 7;
      v = (v << 16) | (pick < 5 ? chunks[pick] : random() & 0xffff);
    }
    values.push_back(static_cast<int64_t>(v));
  }
  return values;
}

// A statement of the program: how GNU's side writes it.
struct Line {
  MacroStatement statement;
  std::string name;  // the name of the operand not known when it is met
};

// The statements, with branch targets at label L (the first word) and
// values known only later set below under their names, or the label D
// after the code, whose address `data` is.
std::vector<Line> program_lines(uint32_t data) {
  std::vector<Line> lines;
  int next_name = 0;
  auto add = [&](const char* m, std::initializer_list<MacroOperand> ops) {
    lines.push_back({statement(m, ops), ""});
  };
  // One value not known when it is met: a constant set below.
  auto later = [&](const char* m, std::initializer_list<MacroOperand> ops) {
    lines.push_back({statement(m, ops), "K" + std::to_string(next_name++)});
  };
  auto branch = [&](const char* m, std::initializer_list<MacroOperand> ops) {
    lines.push_back({statement(m, ops), "L"});
  };
  auto label = [&](const char* m, std::initializer_list<MacroOperand> ops) {
    lines.push_back({statement(m, ops), "D"});
  };
  const MacroOperand target = Later(BASE);

  for (int64_t v : boundary_values()) add("li", {R(8), K(v)});
  for (int64_t v : wide_values()) add("dli", {R(9), K(v)});
  for (int64_t v : {int64_t{5}, int64_t{0x12345}, int64_t{-5}, int64_t{0x8000}, int64_t{-32768}}) {
    later("li", {R(8), Later(v)});
    later("la", {R(8), Later(v)});
    later("la", {R(8), Mem(false, v, 9)});
    later("la", {R(8), Mem(false, v, 8)});
    later("dla", {R(10), Later(v)});
  }
  for (int64_t v : boundary_values()) {
    add("la", {R(8), K(v)});
    if ((static_cast<uint64_t>(v) >> 32) == 0) {
      add("la", {R(8), Mem(true, v, 9)});
      add("la", {R(8), Mem(true, v, 8)});
    }
  }
  label("la", {R(4), Later(data)});
  label("la", {R(4), Mem(false, data, 5)});
  label("lw", {R(4), Mem(false, data)});
  label("sw", {R(4), Mem(false, data, 4)});

  add("move", {R(8), R(9)});
  add("move", {R(31), R(0)});
  branch("b", {target});
  branch("bal", {target});
  branch("beqz", {R(8), target});
  branch("bnez", {R(31), target});
  for (const char* m : {"neg", "negu", "not", "abs"}) {
    add(m, {R(8), R(9)});
    add(m, {R(8), R(8)});
    add(m, {R(10)});
  }
  add("mul", {R(8), R(9), R(10)});
  for (int64_t v : boundary_values()) add("mul", {R(8), R(9), K(v)});
  branch("j", {target});
  branch("jal", {target});
  add("jalr", {R(25)});
  add("jalr", {R(8)});
  add("break", {});
  add("syscall", {});

  const char* compares[] = {"blt", "ble", "bgt", "bge", "bltu", "bleu", "bgtu", "bgeu"};
  for (const char* m : compares) {
    for (int a : {8, 0}) {
      for (int b : {9, 0, 8}) branch(m, {R(a), R(b), target});
      for (int64_t v : boundary_values()) branch(m, {R(a), K(v), target});
      for (int64_t v : {int64_t{0x7fffffffffffffff}, INT64_MIN, INT64_MIN + 1}) {
        branch(m, {R(a), K(v), target});
      }
    }
  }

  const char* alus[] = {"add",  "addu", "sub", "subu", "dadd", "daddu", "dsub",
                        "dsubu", "and", "or",  "xor",  "nor",  "slt",   "sltu"};
  for (const char* m : alus) {
    for (int64_t v : boundary_values()) add(m, {R(8), R(9), K(v)});
    add(m, {R(8), K(4)});
    add(m, {R(8), R(9)});
  }
  for (const char* m : {"addiu", "addi", "slti", "sltiu", "daddiu"}) {
    for (int64_t v : {int64_t{-32768}, int64_t{4}, int64_t{65535}}) add(m, {R(8), K(v)});
  }
  for (const char* m : {"andi", "ori", "xori"}) add(m, {R(8), K(0xff)});
  for (const char* m : {"sll", "srl", "sra", "dsll", "dsra32"}) add(m, {R(8), K(31)});

  const char* gprs[] = {"lb", "lbu", "lh", "lhu", "lw", "lwu", "ld", "sb", "sh", "sw", "sd"};
  const char* fprs[] = {"lwc1", "swc1", "ldc1", "sdc1"};
  auto accesses = [&](const char* m, MacroOperand reg) {
    for (int64_t v : {int64_t{0x1234}, int64_t{-4}, int64_t{0x12345}, int64_t{0x18000},
                      int64_t{0x80000400}, int64_t{0xffff8000}, int64_t{-32769}, int64_t{32768}}) {
      add(m, {reg, Mem(true, v)});
      add(m, {reg, Mem(true, v, 9)});
      add(m, {reg, Mem(true, v, 8)});
    }
    for (int64_t v : {int64_t{4}, int64_t{0x12345}, int64_t{0x18000}, int64_t{-4}}) {
      later(m, {reg, Mem(false, v)});
      later(m, {reg, Mem(false, v, 9)});
      later(m, {reg, Mem(false, v, 8)});
    }
  };
  for (const char* m : gprs) {
    accesses(m, R(8));
    later(m, {R(0), Mem(false, 0x12345)});
    later(m, {R(1), Mem(false, 0x12345)});
  }
  for (const char* m : fprs) accesses(m, F(8));
  // An access of a small offset from a base is the instruction as written.
  std::erase_if(lines, [](const Line& line) { return !gnu::is_gnu_macro(line.statement); });
  return lines;
}

struct Built {
  std::string gnu;                    // the source for GNU
  std::vector<uint32_t> words;        // ours
  std::vector<std::string> warnings;  // ours, as GNU prints them
  std::vector<int> first_word;        // of each line
  std::vector<int> source_line;       // of each statement in the source for GNU
  std::vector<std::string> texts;     // of each statement, for failures
  int size_words = 0;
  bool failed = false;
};

Built build(uint32_t data) {
  Built b;
  const std::vector<Line> lines = program_lines(data);
  b.gnu = ".set noreorder\n.text\nL: nop\n";
  std::string below;
  int source_line = 4;
  uint32_t address = BASE + 4;
  b.words.push_back(0);
  for (const Line& line : lines) {
    MacroStatement s = line.statement;
    s.address = address;
    MacroExpansion e;
    EXPECT_TRUE(gnu::expand_gnu_macro(s, e)) << gnu_text(s, line.name);
    const std::string text = gnu_text(s, line.name);
    b.first_word.push_back(static_cast<int>(b.words.size()));
    b.source_line.push_back(source_line);
    b.texts.push_back(text);
    for (const gnu::MacroMessage& m : e.messages) {
      if (m.error) b.failed = true;
      b.warnings.push_back("gnu.s:" + std::to_string(source_line) + ": Warning: " + m.text);
    }
    for (int i = 0; i < e.count; ++i) b.words.push_back(e.words[i]);
    b.words.push_back(0);  // the nop after each statement keeps it out of a delay slot
    address += 4u * static_cast<uint32_t>(e.count + 1);
    b.gnu += text + "\nnop\n";
    source_line += 2;
    if (!line.name.empty() && line.name[0] == 'K') {
      const MacroOperand& op = s.operands[s.count - 1];
      below += ".set " + line.name + ", " + gnu_number(op.value) + "\n";
    }
  }
  b.gnu += "D: .word 0\n" + below;
  b.words.push_back(0);
  b.size_words = static_cast<int>(b.words.size());
  return b;
}

TEST(GnuMacrosOracle, EveryExpansionIsTheWordsOfTheGnuAssembler) {
  if (!tools_present()) {
    GTEST_SKIP() << "mips-linux-gnu-as, -ld and -objcopy are not installed (Debian package "
                    "binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  // The sizes do not depend on the values known later: lay the code out
  // once to find where D stands, then again with its address.
  const Built first = build(0);
  const uint32_t data = BASE + 4u * static_cast<uint32_t>(first.size_words - 1);
  const Built b = build(data);
  ASSERT_EQ(first.size_words, b.size_words);
  ASSERT_FALSE(b.failed);

  Scratch dir;
  ASSERT_FALSE(dir.path.empty());
  dir.write("gnu.s", b.gnu);
  const std::string command =
      "cd '" + dir.path +
      "' && mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB -o gnu.o gnu.s 2>gnu.err && "
      "mips-linux-gnu-ld -Ttext=0x80000400 -e 0x80000400 -o gnu.elf gnu.o 2>gnu.lderr && "
      "mips-linux-gnu-objcopy -O binary -j .text gnu.elf gnu.bin 2>>gnu.lderr";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("gnu.err") << dir.read("gnu.lderr");

  // GNU's warnings, line for line.
  std::vector<std::string> gnu_warnings;
  std::istringstream err(dir.read("gnu.err"));
  for (std::string line; std::getline(err, line);) {
    // Naming $at at all is the operand reader's warning, not a macro's.
    if (line.find("Assembler messages:") != std::string::npos ||
        line.find("Warning: used $at without \".set noat\"") != std::string::npos) {
      continue;
    }
    gnu_warnings.push_back(line);
  }
  EXPECT_EQ(gnu_warnings, b.warnings);

  const std::string bytes = dir.read("gnu.bin");
  EXPECT_EQ(bytes.size(), 4u * b.words.size());
  int differing = 0;
  for (size_t k = 0; k < b.first_word.size() && differing < 30; ++k) {
    const int from = b.first_word[k];
    const int to = k + 1 < b.first_word.size() ? b.first_word[k + 1] : b.size_words;
    std::string ours, gnus;
    bool same = true;
    for (int i = from; i < to; ++i) {
      if (4u * static_cast<size_t>(i) + 4 > bytes.size()) break;
      uint32_t word = 0;
      for (int j = 0; j < 4; ++j) word = (word << 8) | static_cast<uint8_t>(bytes[4 * i + j]);
      char text[12];
      std::snprintf(text, sizeof text, " %08X", b.words[i]);
      ours += text;
      std::snprintf(text, sizeof text, " %08X", word);
      gnus += text;
      same = same && word == b.words[i];
    }
    if (same) continue;
    ++differing;
    ADD_FAILURE() << "gnu.s:" << b.source_line[k] << " `" << b.texts[k] << "': ours" << ours
                  << ", GNU" << gnus;
  }
}

}  // namespace

namespace {

// Pass 1 sizes a statement before the values known later are: every
// statement of the program takes as many words whatever they turn out to be.
TEST(GnuMacrosOracle, SizesDoNotDependOnValuesKnownLater) {
  for (const Line& line : program_lines(0)) {
    MacroStatement s = line.statement;
    gnu::MacroExpansion first, second;
    ASSERT_TRUE(gnu::expand_gnu_macro(s, first));
    for (int i = 0; i < s.count; ++i) {
      if (s.operands[i].kind >= MacroOperand::VALUE && !s.operands[i].known) {
        s.operands[i].value = 0x7ffff123;
      }
    }
    s.address = 0x80123450;
    ASSERT_TRUE(gnu::expand_gnu_macro(s, second));
    EXPECT_EQ(first.count, second.count) << gnu_text(s, line.name);
  }
}

}  // namespace
