// Every mnemonic, with several operand samples, assembled by quillon and by
// the GNU assembler for MIPS; the two streams of instruction words must be
// equal word for word. The expected words come from the GNU tools at test
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/gnu_words.h"
#include "e2e/harness.h"

namespace {

// An operand as each side writes it.
struct Arg {
  Arg(const char* both) : ours(both), gnu(both) {}  // NOLINT: a table reads better without wrappers
  Arg(int number) : ours(std::to_string(number)), gnu(ours) {}  // NOLINT
  Arg(std::string ours_text, std::string gnu_text) : ours(std::move(ours_text)), gnu(std::move(gnu_text)) {}
  std::string ours;
  std::string gnu;
};

// Stands for a label placed on the sample's own line.
constexpr const char* HERE = "HERE";

// Mnemonics that share a form. GNU's spelling of each mnemonic is the one
// tools/programs/mnemonics.tsv gives; `why` says what differs in the GNU
// form.
struct Family {
  const char* mnemonics;
  const char* ours;  // {m} is the mnemonic, {0}..{2} the operands
  const char* gnu;
  std::vector<std::vector<Arg>> samples;
  const char* why = "";
};

// Operand values lie inside what both assemblers accept. Where a 16-bit
// immediate is given above 32767 here, GNU is given the same bits as the
// negative number its sign-extending instructions take (and the reverse for
// the zero-extending ones).
const std::vector<Family>& families() {
  static const std::vector<Family> table = {
      {"add addu and dadd daddu dsub dsubu nor or slt sltu sub subu xor", "{m} r{0},r{1},r{2}",
       "{m} ${0},${1},${2}", {{1, 2, 3}, {31, 0, 17}, {0, 30, 31}}},
      {"sllv srlv srav dsllv dsrlv dsrav", "{m} r{0},r{1},r{2}", "{m} ${0},${1},${2}",
       {{1, 2, 3}, {31, 30, 0}, {17, 0, 31}}},
      {"addi addiu slti sltiu daddi daddiu", "{m} r{0},r{1},{2}", "{m} ${0},${1},{2}",
       {{1, 2, "-32768"}, {31, 0, "32767"}, {5, 6, {"65535", "-1"}}, {7, 8, {"#$8000", "-32768"}}}},
      {"andi ori xori", "{m} r{0},r{1},{2}", "{m} ${0},${1},{2}",
       {{1, 2, "0"}, {31, 0, "65535"}, {5, 6, {"-1", "65535"}}, {7, 8, {"#$1234", "0x1234"}}}},
      {"lui", "{m} r{0},{1}", "{m} ${0},{1}", {{1, "0"}, {31, "65535"}, {5, {"-32768", "0x8000"}}}},
      {"sll srl sra dsll dsrl dsra dsll32 dsrl32 dsra32", "{m} r{0},r{1},{2}", "{m} ${0},${1},{2}",
       {{1, 2, "0"}, {31, 30, "31"}, {5, 6, {"#17", "17"}}}},
      {"beq beql bne bnel", "{m} r{0},r{1},{2}", "{m} ${0},${1},{2}",
       {{1, 2, "first"}, {31, 0, "last"}, {3, 4, HERE}}},
      {"bgez bgezal bgezall bgezl bgtz bgtzl blez blezl bltz bltzal bltzall bltzl", "{m} r{0},{1}",
       "{m} ${0},{1}", {{1, "first"}, {30, "last"}, {0, HERE}}},
      {"bc0f bc0t bc0fl bc0tl bc1f bc1t bc1fl bc1tl bc2f bc2t bc2fl bc2tl", "{m} {0}", "{m} {0}",
       {{"first"}, {"last"}, {HERE}}},
      {"teq tge tgeu tlt tltu tne", "{m} r{0},r{1},{2}", "{m} ${0},${1},{2}",
       {{1, 2, "0"}, {31, 30, "1023"}, {5, 6, {"#341", "341"}}}},
      {"teqi tgei tgeiu tlti tltiu tnei", "{m} r{0},{1}", "{m} ${0},{1}",
       {{1, "-32768"}, {31, "32767"}, {5, {"65535", "-1"}}}},
      {"mult multu dmult dmultu", "{m} r{0},r{1}", "{m} ${0},${1}", {{1, 2}, {31, 0}, {17, 30}}},
      {"div divu ddiv ddivu", "{m} r{0},r{1}", "{m} $0,${0},${1}", {{1, 2}, {31, 0}, {17, 30}},
       "GNU writes the two-register divide with $0 as an extra first operand"},
      {"lb lbu ld ldl ldr lh lhu ll lld lw lwl lwr lwu sb sc scd sd sdl sdr sh sw swl swr",
       "{m} r{0},{1}(r{2})", "{m} ${0},{1}(${2})",
       {{1, "-32768", 29}, {31, "32767", 0}, {5, "", 31}, {7, {"$7FF0", "0x7ff0"}, 3}}},
      {"lwc1 ldc1 swc1 scd1", "{m} r{0},{1}(r{2})", "{m} $f{0},{1}(${2})",
       {{1, "-32768", 29}, {31, "32767", 0}, {5, "", 31}, {7, {"$7FF0", "0x7ff0"}, 3}},
       "GNU names the coprocessor-1 store doubleword sdc1 and its registers $f"},
      {"lwc2 ldc2 swc2 scd2", "{m} r{0},{1}(r{2})", "{m} ${0},{1}(${2})",
       {{1, "-32768", 29}, {31, "32767", 0}, {5, "", 31}, {7, {"$7FF0", "0x7ff0"}, 3}},
       "GNU names the coprocessor-2 store doubleword sdc2"},
      {"cache", "{m} {0},{1}(r{2})", "{m} {0},{1}(${2})",
       {{0, "-32768", 29}, {31, "32767", 0}, {{"#21", "21"}, "", 5}}},
      {"mfc0 mtc0 dmfc0 dmtc0 cfc0 ctc0 cfc1 ctc1 mfc2 mtc2 cfc2 ctc2", "{m} r{0},r{1}",
       "{m} ${0},${1}", {{1, 2}, {31, 0}, {17, 30}}},
      {"mfc1 mtc1", "{m} r{0},r{1}", "{m} ${0},$f{1}", {{1, 2}, {31, 0}, {17, 30}},
       "GNU writes a floating-point register as $f"},
      {"jr mfhi mflo mthi mtlo", "{m} r{0}", "{m} ${0}", {{1}, {31}, {0}}},
      {"jalr31", "{m} r{0}", "{m} ${0}", {{5}, {1}, {30}},
       "GNU's one-register jalr links through register 31"},
      {"jalr", "{m} r{0},r{1}", "{m} ${0},${1}", {{31, 5}, {1, 2}, {30, 0}}},
      {"j jal", "{m} {0}", "{m} {0}",
       {{{"$400", "0x400"}}, {{"$0FFFFFFC", "0x0ffffffc"}}, {{"$0ABCDEF0", "0x0abcdef0"}}}},
      {"break", "{m} {0}", "{m} {0}", {{"0"}, {{"1", "0,1"}}, {{"1024", "1,0"}}, {{"1048575", "1023,1023"}}},
       "GNU writes the 20-bit code as its upper and lower ten bits"},
      {"syscall", "{m} {0}", "{m} {0}", {{"0"}, {"1048575"}, {{"#12345", "12345"}}}},
      {"cop0 cop1 cop2", "{m} {0}", "{m} {0}", {{"0"}, {{"33554431", "0x1ffffff"}}, {"1"}},
       "GNU names the coprocessor operation c0, c1 and c2"},
      {"eret sync tlbp tlbr tlbwi tlbwr nop", "{m}", "{m}", {{}}},
  };
  return table;
}

// An ABI register name as each side writes it: quillon takes the name as it
// stands, except "ra", which the default language reads already (as r10).
Arg abi(const char* name) {
  const std::string gnu = std::string("$") + name;
  return Arg(gnu == "$ra" ? gnu : name, gnu);
}

// The ABI names of the general registers.
const std::vector<const char*>& abi_names() {
  static const std::vector<const char*> names = {
      "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "s0",
      "s1",   "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "s8", "ra"};
  return names;
}

// The rows that only --extended has: floating-point registers in every
// position over their range, general registers by ABI name.
const std::vector<Family>& extended_families() {
  static const std::vector<Family> table = {
      {"add.s sub.s mul.s div.s add.d sub.d mul.d div.d", "{m} f{0},f{1},f{2}", "{m} $f{0},$f{1},$f{2}",
       {{0, 1, 2}, {31, 30, 29}, {5, 17, 31}, {16, 0, 8}}},
      {"sqrt.s sqrt.d abs.s abs.d mov.s mov.d neg.s neg.d "
       "cvt.s.d cvt.s.w cvt.s.l cvt.d.s cvt.d.w cvt.d.l cvt.w.s cvt.w.d cvt.l.s cvt.l.d "
       "round.w.s round.w.d round.l.s round.l.d trunc.w.s trunc.w.d trunc.l.s trunc.l.d "
       "ceil.w.s ceil.w.d ceil.l.s ceil.l.d floor.w.s floor.w.d floor.l.s floor.l.d",
       "{m} f{0},f{1}", "{m} $f{0},$f{1}", {{0, 31}, {31, 0}, {5, 17}, {16, 3}}},
      {"c.f.s c.un.s c.eq.s c.ueq.s c.olt.s c.ult.s c.ole.s c.ule.s "
       "c.sf.s c.ngle.s c.seq.s c.ngl.s c.lt.s c.nge.s c.le.s c.ngt.s "
       "c.f.d c.un.d c.eq.d c.ueq.d c.olt.d c.ult.d c.ole.d c.ule.d "
       "c.sf.d c.ngle.d c.seq.d c.ngl.d c.lt.d c.nge.d c.le.d c.ngt.d",
       "{m} f{0},f{1}", "{m} $f{0},$f{1}", {{0, 31}, {31, 0}, {5, 17}}},
      {"dmfc1 dmtc1", "{m} {0},f{1}", "{m} {0},$f{1}", {{abi("v0"), 0}, {abi("ra"), 31}, {{"r17", "$17"}, 9}}},
      {"sdc1", "{m} f{0},{1}({2})", "{m} $f{0},{1}({2})",
       {{0, "-32768", abi("sp")}, {31, "32767", abi("zero")}, {5, "", abi("ra")}, {17, "8", {"r3", "$3"}}}},
      {"sdc2", "{m} r{0},{1}({2})", "{m} ${0},{1}({2})",
       {{0, "-32768", abi("sp")}, {31, "32767", abi("zero")}, {5, "", {"r31", "$31"}}}},
      {"syscall break", "{m}", "{m}", {{}}, "GNU writes the code 0 by leaving it out too"},
      {"teq tge tgeu tlt tltu tne", "{m} {0},{1}", "{m} {0},{1}",
       {{abi("a0"), abi("a1")}, {abi("zero"), abi("ra")}, {{"r30", "$30"}, {"5", "$5"}}}},
      {"jalr", "{m} {0}", "{m} {0}", {{abi("t9")}, {abi("a1")}, {{"r30", "$30"}}},
       "GNU's one-register jalr links through register 31"},
  };
  return table;
}

// Default mnemonics with the names that --extended adds: every ABI name in
// every general register position and as a base, f0..f31 in the
// floating-point operands of the coprocessor 1 moves and memory accesses.
const std::vector<Family>& name_families() {
  static const std::vector<Family> table = [] {
    const std::vector<const char*>& names = abi_names();
    const size_t n = names.size();
    std::vector<std::vector<Arg>> three, base;
    for (size_t i = 0; i < n; ++i) {
      three.push_back({abi(names[i]), abi(names[(i + 11) % n]), abi(names[(i + 22) % n])});
      base.push_back({abi(names[i]), "4", abi(names[(i + 1) % n])});
    }
    return std::vector<Family>{
        {"addu", "{m} {0},{1},{2}", "{m} {0},{1},{2}", three},
        {"lw", "{m} {0},{1}({2})", "{m} {0},{1}({2})", base},
        {"mfc1 mtc1 cfc1 ctc1 dmfc1 dmtc1", "{m} {0},f{1}", "{m} {0},$f{1}",
         {{abi("v0"), 0}, {abi("ra"), 31}, {abi("t9"), 17}, {{"2", "$2"}, 1}}},
        {"lwc1 ldc1 swc1 scd1 sdc1", "{m} f{0},{1}({2})", "{m} $f{0},{1}({2})",
         {{0, "-32768", abi("sp")}, {31, "32767", abi("zero")}, {5, "", abi("ra")}, {17, "8", {"r3", "$3"}}}},
    };
  }();
  return table;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string fill(const std::string& form, const std::string& mnemonic,
                 const std::vector<std::string>& operands) {
  std::string text;
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '{' && i + 2 < form.size() && form[i + 2] == '}') {
      char key = form[i + 1];
      text += key == 'm' ? mnemonic : operands.at(static_cast<size_t>(key - '0'));
      i += 2;
    } else {
      text += form[i];
    }
  }
  return text;
}

// One instruction line as each side writes it.
struct Line {
  std::string ours;
  std::string gnu;
  std::string why;
};

// The rows of the spelling table; a table that cannot be read fails the test.
const std::vector<e2e::MnemonicRow>& spelling_rows() {
  static const std::vector<e2e::MnemonicRow> rows = [] {
    std::string error;
    std::vector<e2e::MnemonicRow> read = e2e::mnemonic_rows(error);
    EXPECT_EQ(error, "");
    return read;
  }();
  return rows;
}

// GNU's spelling of a mnemonic of quillon's: the table's, the same for every
// row of that mnemonic; a mnemonic the table lacks fails the test.
std::string gnu_spelling(const std::string& ours) {
  std::string gnu;
  for (const e2e::MnemonicRow& row : spelling_rows()) {
    if (row.quillon != ours) continue;
    EXPECT_TRUE(gnu.empty() || gnu == row.gnu) << ours << " has two GNU spellings in the table";
    gnu = row.gnu;
  }
  EXPECT_NE(gnu, "") << ours << " has no row in tools/programs/mnemonics.tsv";
  return gnu.empty() ? ours : gnu;
}

// The lines of the program of the families, and the mnemonics they use.
std::vector<Line> sample_lines(const std::vector<Family>& table, std::vector<std::string>& mnemonics) {
  std::vector<Line> lines;
  int labels = 0;
  for (const Family& family : table) {
    for (const std::string& ours : split(family.mnemonics)) {
      const std::string gnu = gnu_spelling(ours);
      mnemonics.push_back(ours);
      for (const auto& sample : family.samples) {
        std::string label;
        std::vector<std::string> ours_args, gnu_args;
        for (const Arg& arg : sample) {
          if (arg.ours == HERE) {
            label = "here" + std::to_string(labels++);
            ours_args.push_back(label);
            gnu_args.push_back(label);
          } else {
            ours_args.push_back(arg.ours);
            gnu_args.push_back(arg.gnu);
          }
        }
        std::string head = label.empty() ? "" : label + ": ";
        lines.push_back({head + fill(family.ours, ours, ours_args),
                         head + fill(family.gnu, gnu, gnu_args), family.why});
      }
    }
  }
  return lines;
}

using e2e::gnu_tools_present;
using e2e::hex_word;
using e2e::word_at;

// The text section that the GNU assembler makes of a source, written into
// the directory as gnu.s; GNU must print nothing.
void assemble_with_gnu(const e2e::TempDir& dir, const std::string& source, std::string& bytes) {
  dir.write("gnu.s", source);
  const std::string command = "cd '" + dir.path() +
                              "' && mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB -o gnu.o gnu.s "
                              "2>gnu.err && mips-linux-gnu-objcopy -O binary -j .text gnu.o gnu.bin "
                              "2>>gnu.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("gnu.err");
  EXPECT_EQ(dir.read("gnu.err"), "");
  bytes = dir.read("gnu.bin");
}

// Assembles the lines between a first and a last label with quillon (the
// options before the source) and with GNU: every word must be equal.
void expect_gnu_words(std::vector<Line> lines, const std::vector<std::string>& options) {
  lines.insert(lines.begin(), Line{"first: nop", "first: nop", ""});
  lines.push_back(Line{"last: nop", "last: nop", ""});

  std::string ours_source;
  std::string gnu_source = ".set noreorder\n.set noat\n.set nomacro\n.text\n";
  for (const Line& line : lines) {
    ours_source += line.ours + "\n";
    gnu_source += line.gnu + "\n";
  }

  e2e::TempDir dir;
  dir.write("main.asm", ours_source);
  std::vector<std::string> args = options;
  args.push_back("main.asm");
  e2e::RunResult run = e2e::run_quillon(dir, args);
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(run.out, e2e::clean_run());
  std::string gnu;
  assemble_with_gnu(dir, gnu_source, gnu);
  if (testing::Test::HasFatalFailure()) return;

  const std::string ours = dir.read("rom.v64");
  ASSERT_EQ(ours.size(), lines.size() * 4);
  // GNU pads its section to its alignment with zero bytes.
  ASSERT_GE(gnu.size(), ours.size());
  EXPECT_EQ(gnu.substr(ours.size()), std::string(gnu.size() - ours.size(), '\0'));
  for (size_t i = 0; i < lines.size(); ++i) {
    const uint32_t ours_word = word_at(ours, i);
    const uint32_t gnu_word = word_at(gnu, i);
    EXPECT_EQ(hex_word(ours_word), hex_word(gnu_word))
        << "quillon: " << lines[i].ours << "\nGNU:     " << lines[i].gnu
        << (lines[i].why.empty() ? "" : "\n(" + lines[i].why + ")");
  }
}

// The default language's program, with and without --extended: whatever
// assembles without it assembles to the same words with it.
TEST(GnuOracle, EveryMnemonicEncodesAsTheGnuAssemblerDoes) {
  if (!gnu_tools_present()) {
    GTEST_SKIP() << "mips-linux-gnu-as and mips-linux-gnu-objcopy are not installed "
                    "(Debian package binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  std::vector<std::string> mnemonics;
  std::vector<Line> lines = sample_lines(families(), mnemonics);
  // The families together name every row of the instruction table once; a
  // name that is no mnemonic would fail quillon's pass 3 below.
  EXPECT_EQ(std::set<std::string>(mnemonics.begin(), mnemonics.end()).size(), mnemonics.size());
  EXPECT_EQ(mnemonics.size(), 154u);
  // ... and so do the default rows of the spelling table.
  std::set<std::string> table;
  for (const e2e::MnemonicRow& row : spelling_rows()) {
    if (!row.extended) table.insert(row.quillon);
  }
  EXPECT_EQ(table, std::set<std::string>(mnemonics.begin(), mnemonics.end()));
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--extended"}}) {
    SCOPED_TRACE(options.empty() ? "default" : options[0]);
    expect_gnu_words(lines, options);
  }
}

// The mnemonics of --extended, and the register names it adds in every
// position of the default mnemonics that read one.
TEST(GnuOracle, ExtendedMnemonicsAndNamesEncodeAsTheGnuAssemblerDoes) {
  if (!gnu_tools_present()) {
    GTEST_SKIP() << "mips-linux-gnu-as and mips-linux-gnu-objcopy are not installed "
                    "(Debian package binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  std::vector<std::string> mnemonics;
  std::vector<Line> lines = sample_lines(extended_families(), mnemonics);
  // Every row of the extended language once: a mnemonic with its operand count.
  std::set<std::string> rows;
  for (const Family& family : extended_families()) {
    const std::string form = family.ours;
    const size_t count = std::count(form.begin(), form.end(), '{') - 1;
    for (const std::string& spelling : split(family.mnemonics)) {
      EXPECT_TRUE(rows.insert(spelling + "/" + std::to_string(count)).second) << spelling;
    }
  }
  EXPECT_EQ(rows.size(), 87u);
  // The extended rows of the spelling table are the same, but for the
  // pseudo-instructions, which GNU is given as their expansions.
  std::set<std::string> table;
  for (const e2e::MnemonicRow& row : spelling_rows()) {
    if (row.extended && !row.pseudo) table.insert(row.quillon + "/" + std::to_string(row.operand_count));
  }
  EXPECT_EQ(table, rows);
  std::vector<Line> names = sample_lines(name_families(), mnemonics);
  lines.insert(lines.end(), names.begin(), names.end());
  expect_gnu_words(lines, {"--extended"});
}

// A pseudo-instruction of quillon's extended language and the instructions it
// expands to as GNU is given them: GNU's own li and la choose their
// instructions by other rules, so the expansion is written out. {below}
// stands for the address of the label `below`, which the test places after
// the samples.
struct PseudoSample {
  const char* ours;
  std::vector<const char*> gnu;
};

const std::vector<PseudoSample>& pseudo_samples() {
  static const std::vector<PseudoSample> table = {
      {"move r3,r4", {"or $3,$4,$0"}},
      {"move r31,r0", {"or $31,$0,$0"}},
      {"neg r7,r8", {"sub $7,$0,$8"}},
      {"not r9,r10", {"nor $9,$10,$0"}},
      {"b first", {"beq $0,$0,first"}},
      {"b below", {"beq $0,$0,below"}},
      {"beqz r5,first", {"beq $5,$0,first"}},
      {"beqz r5,below", {"beq $5,$0,below"}},
      {"bnez r6,first", {"bne $6,$0,first"}},
      {"bnez r31,below", {"bne $31,$0,below"}},
      {"li r1,0", {"addiu $1,$0,0"}},
      {"li r1,-1", {"addiu $1,$0,-1"}},
      {"li r1,32767", {"addiu $1,$0,32767"}},
      {"li r1,-32768", {"addiu $1,$0,-32768"}},
      {"li r2,32768", {"ori $2,$0,0x8000"}},
      {"li r2,65535", {"ori $2,$0,0xffff"}},
      {"li r3,65536", {"lui $3,1"}},
      {"li r3,$12340000", {"lui $3,0x1234"}},
      {"li r3,$FFFF0000", {"lui $3,0xffff"}},
      {"li r4,$80000400", {"lui $4,0x8000", "ori $4,$4,0x400"}},
      {"li r4,-32769", {"lui $4,0xffff", "ori $4,$4,0x7fff"}},
      {"li r4,$7FFFFFFF", {"lui $4,0x7fff", "ori $4,$4,0xffff"}},
      {"li r5,K", {"addiu $5,$0,1234"}},
      {"li r5,K*100", {"lui $5,123400>>16", "ori $5,$5,123400&0xffff"}},
      {"li r6,below", {"lui $6,0", "ori $6,$6,{below}"}},
      {"li r6,LATER", {"lui $6,0", "ori $6,$6,4321"}},
      {"la r7,$80000400", {"lui $7,0x8000", "addiu $7,$7,0x400"}},
      {"la r7,$1234ABCD", {"lui $7,0x1235", "addiu $7,$7,-21555"}},
      {"la r7,$7FFF8000", {"lui $7,0x8000", "addiu $7,$7,-32768"}},
      {"la r7,-1", {"lui $7,0", "addiu $7,$7,-1"}},
      {"la r8,first", {"lui $8,0", "addiu $8,$8,0"}},
      {"la r8,below+4", {"lui $8,0", "addiu $8,$8,{below}+4"}},
  };
  return table;
}

// Replaces every {below} in the text by the address.
std::string place_below(std::string text, size_t address) {
  const std::string key = "{below}";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
    text.replace(at, key.size(), std::to_string(address));
  }
  return text;
}

TEST(GnuOracle, PseudoInstructionsEncodeAsTheirExpansionsWrittenOut) {
  if (!gnu_tools_present()) {
    GTEST_SKIP() << "mips-linux-gnu-as and mips-linux-gnu-objcopy are not installed "
                    "(Debian package binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  std::string ours_source = "K equ 1234\nfirst: nop\n";
  std::vector<std::string> gnu_lines = {"first: nop"};
  std::vector<std::string> word_lines = {"first: nop"};  // the sample of each word
  for (const PseudoSample& sample : pseudo_samples()) {
    ours_source += std::string(sample.ours) + "\n";
    for (const char* line : sample.gnu) {
      gnu_lines.push_back(line);
      word_lines.push_back(sample.ours);
    }
  }
  const size_t below = gnu_lines.size() * 4;
  ours_source += "below: nop\nLATER equ 4321\n";
  gnu_lines.push_back("below: nop");
  word_lines.push_back("below: nop");
  std::string gnu_source = ".set noreorder\n.set noat\n.set nomacro\n.text\n";
  for (const std::string& line : gnu_lines) gnu_source += place_below(line, below) + "\n";

  e2e::TempDir dir;
  dir.write("main.asm", ours_source);
  e2e::RunResult run = e2e::run_quillon(dir, {"--extended", "main.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(run.out, e2e::clean_run());
  std::string gnu;
  assemble_with_gnu(dir, gnu_source, gnu);
  if (HasFatalFailure()) return;

  const std::string ours = dir.read("rom.v64");
  ASSERT_EQ(ours.size(), word_lines.size() * 4);
  ASSERT_GE(gnu.size(), ours.size());
  EXPECT_EQ(gnu.substr(ours.size()), std::string(gnu.size() - ours.size(), '\0'));
  for (size_t i = 0; i < word_lines.size(); ++i) {
    EXPECT_EQ(hex_word(word_at(ours, i)), hex_word(word_at(gnu, i)))
        << "word " << i << " of quillon's " << word_lines[i] << "\nGNU: " << gnu_lines[i];
  }
}

}  // namespace
