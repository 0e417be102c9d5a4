// quillon against the GNU assembler for MIPS: a seeded random program of
// every mnemonic, data and layout directive, written in both languages by
// tests/differential/gen.py, must give the same image word for word; and a
// few fixed programs do the same for the cases that matter most (expressions
// grouped quillon's way, branches at the ends of their reach, addresses after
// .org). Any seed and size can be tried with tests/differential/run.sh.
//
// Programs of the default language also assemble with --extended, to the
// same image and the same text; programs of the extended language (gen.py
// --extended: 32-bit constants in la and li, code at $80000400, branches at
// the ends of their +-128 KB reach, ABI names, the FPU, pseudo-instructions
// written for GNU as their expansions) assemble with --extended as GNU
// assembles their expansions. A few hundred seeds of each run here.
//
// The generator writes only what both assemblers accept with one meaning.
// Where quillon's rules differ by design, it keeps to the common part, and the
// last fixture below checks quillon's side against GNU's word for the same
// bits:
//  - andi, ori, xori and lui take -32768..65535 (GNU: 0..65535 only);
//  - cache takes an operation of 0..65535 and keeps its low five bits (GNU:
//    0..31);
//  - a 32-bit number such as $FFFFFFFF is -1 in quillon's arithmetic (GNU
//    calls it out of range);
//  - jump targets and numeric branch displacements lose their two low bits
//    (GNU refuses them misaligned); a branch operand that is a number or an
//    expression is a byte displacement from the next instruction (for GNU an
//    address), and a branch reaches -32768..32767 bytes (GNU four times as
//    far);
//  - jalr with one register as link and target, and r31 as the register a
//    linking branch tests, are encoded (GNU refuses them);
//  - .org renames the addresses that follow and writes nothing (GNU pads);
//  - a memory offset holds no parentheses and at most 33 characters;
//  - break takes one 20-bit code (GNU two 10-bit codes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

const char* const GENERATOR = QUILLON_SOURCE_DIR "/tests/differential/gen.py";
constexpr int SEED = 20261222;
constexpr int COUNT = 5000;

// The first tool of the comparison that is not installed, or "".
std::string missing_tool() {
  for (const char* tool : {"python3", "mips-linux-gnu-as", "mips-linux-gnu-objcopy"}) {
    std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) return tool;
  }
  return "";
}

#define SKIP_WITHOUT_TOOLS()                                                              \
  do {                                                                                    \
    std::string missing = missing_tool();                                                 \
    if (!missing.empty()) {                                                               \
      GTEST_SKIP() << missing << " is not installed"                                      \
                   << (missing == "python3" ? "" : " (Debian package binutils-mips-linux-gnu)") \
                   << "; the comparison with GNU as was not run";                         \
    }                                                                                     \
  } while (0)

// Assembles gnu.s in the directory into gnu.bin: the .text section alone, as
// flat bytes. Returns GNU's complaints, or "" when it assembled.
std::string assemble_with_gnu(const e2e::TempDir& dir) {
  const std::string command =
      "cd '" + dir.path() +
      "' && mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB --fatal-warnings -o gnu.o gnu.s "
      "2>gnu.err && mips-linux-gnu-objcopy -O binary -j .text gnu.o gnu.bin 2>>gnu.err";
  if (std::system(command.c_str()) == 0) return "";
  std::string err = dir.read("gnu.err");
  return err.empty() ? "GNU as or objcopy failed" : err;
}

// A statement of the generated program that emits bytes: a row of map.tsv.
struct Statement {
  size_t offset = 0;
  size_t size = 0;
  std::string line;  // quillon's line number
  std::string ours;
  std::string gnu;
};

std::vector<Statement> read_map(const std::string& text) {
  std::vector<Statement> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() != 5) continue;
    rows.push_back({std::stoul(fields[0]), std::stoul(fields[1]), fields[2], fields[3], fields[4]});
  }
  return rows;
}

std::string hex_word(const std::string& bytes, size_t offset) {
  if (offset >= bytes.size()) return "--------";
  std::string word = e2e::hex(bytes.substr(offset, 4));
  word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
  return word;
}

// Every word in which the images differ, each with the statements it
// belongs to; "" when they agree. GNU pads its section with zero bytes, so
// zeros beyond quillon's image are no difference.
std::string differences(const std::string& ours, const std::string& gnu,
                        const std::vector<Statement>& map, const std::string& context) {
  std::string report;
  int count = 0;
  for (size_t offset = 0; offset < std::max(ours.size(), gnu.size()); offset += 4) {
    std::string a = offset < ours.size() ? ours.substr(offset, 4) : "";
    std::string b = offset < gnu.size() ? gnu.substr(offset, 4) : "";
    if (a == b || (a.empty() && b.find_first_not_of('\0') == std::string::npos)) continue;
    if (++count > 20) continue;
    char where[32];
    std::snprintf(where, sizeof where, "offset 0x%zX", offset);
    report += std::string(where) + ": quillon " + hex_word(ours, offset) + ", GNU " +
              hex_word(gnu, offset) + " (" + context + ")\n";
    for (const Statement& st : map) {
      if (st.offset < offset + 4 && offset < st.offset + st.size) {
        report += "  line " + st.line + ": " + st.ours + "\n  GNU:    " + st.gnu + "\n";
      }
    }
  }
  if (count > 20) report += "... " + std::to_string(count - 20) + " more differing words\n";
  return report;
}

// The option the generator and quillon take for a language.
const char* extended_flag(bool extended) { return extended ? " --extended" : ""; }

// Assembles the generated program in the directory with quillon, in the
// language it was written for, and compares the image with GNU's gnu.bin.
// A program of the default language must give the same text and image with
// --extended too.
void check_generated(const e2e::TempDir& dir, bool extended, int seed, int count) {
  const std::string context = "seed " + std::to_string(seed) + extended_flag(extended);
  const std::string rerun = std::string("rerun with: tests/differential/run.sh") +
                            extended_flag(extended) + " " + std::to_string(seed) + " " +
                            std::to_string(count);
  std::vector<std::string> args = {"quillon.asm", "quillon.bin"};
  if (extended) args.insert(args.begin(), "--extended");
  e2e::RunResult run = e2e::run_quillon(dir, args);
  ASSERT_EQ(run.status, 0) << run.out << "\n(" << context << ")\n" << rerun;
  ASSERT_EQ(run.out, e2e::clean_run("quillon.asm", "quillon.bin")) << context;
  const std::string ours = dir.read("quillon.bin");
  const std::vector<Statement> map = read_map(dir.read("map.tsv"));
  ASSERT_FALSE(map.empty());
  EXPECT_EQ(differences(ours, dir.read("gnu.bin"), map, context), "") << rerun;
  if (extended) return;
  args.insert(args.begin(), "--extended");
  e2e::RunResult again = e2e::run_quillon(dir, args);
  EXPECT_EQ(again.status, run.status) << context << " with --extended\n" << again.out;
  EXPECT_EQ(again.out, run.out) << context << " with --extended";
  EXPECT_TRUE(dir.read("quillon.bin") == ours)
      << context << ": the image differs with --extended\n" << rerun;
}

// Writes the program of a seed into the directory and GNU's image of it.
void generate(const e2e::TempDir& dir, int seed, int count, bool extended) {
  const std::string command = std::string("python3 '") + GENERATOR + "' gen " +
                              std::to_string(seed) + " " + std::to_string(count) + " '" +
                              dir.path() + "'" + extended_flag(extended);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_EQ(assemble_with_gnu(dir), "")
      << "the generator wrote what GNU does not take, seed " << seed << extended_flag(extended);
}

TEST(Differential, RandomProgramAssemblesAsGnuDoes) {
  SKIP_WITHOUT_TOOLS();
  e2e::TempDir dir;
  generate(dir, SEED, COUNT, false);
  check_generated(dir, false, SEED, COUNT);
}

TEST(Differential, RandomExtendedProgramAssemblesAsGnuDoes) {
  SKIP_WITHOUT_TOOLS();
  e2e::TempDir dir;
  generate(dir, SEED, COUNT, true);
  check_generated(dir, true, SEED, COUNT);
}

// Many short programs of one language: a share of the seeds, each program
// made and assembled by GNU in one batch.
struct SeedShare {
  bool extended;
  int first;
};

void PrintTo(const SeedShare& share, std::ostream* os) {
  *os << (share.extended ? "extended" : "default") << " from seed " << share.first;
}

constexpr int SEEDS_PER_SHARE = 50;
constexpr int SHORT_COUNT = 150;

class DifferentialSeeds : public ::testing::TestWithParam<SeedShare> {};

TEST_P(DifferentialSeeds, AssembleAsGnuDoes) {
  SKIP_WITHOUT_TOOLS();
  const SeedShare share = GetParam();
  e2e::TempDir all;
  const std::string command =
      std::string("python3 '") + GENERATOR + "' batch " + std::to_string(share.first) + " " +
      std::to_string(SEEDS_PER_SHARE) + " " + std::to_string(SHORT_COUNT) + " '" + all.path() +
      "'" + extended_flag(share.extended) + " && cd '" + all.path() +
      "' && for d in */; do (cd \"$d\" && mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB "
      "--fatal-warnings -o gnu.o gnu.s && mips-linux-gnu-objcopy -O binary -j .text gnu.o "
      "gnu.bin) || exit 1; done";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (int seed = share.first; seed < share.first + SEEDS_PER_SHARE; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    e2e::TempDir dir;
    for (const char* name : {"quillon.asm", "map.tsv", "gnu.bin"}) {
      std::filesystem::rename(all.at(std::to_string(seed) + "/" + name), dir.at(name));
    }
    check_generated(dir, share.extended, seed, SHORT_COUNT);
    if (::testing::Test::HasFailure()) break;  // one seed's report is enough
  }
}

std::vector<SeedShare> seed_shares() {
  std::vector<SeedShare> shares;
  for (bool extended : {false, true}) {
    for (int i = 0; i < 6; ++i) shares.push_back({extended, 1000 + i * SEEDS_PER_SHARE});
  }
  return shares;
}

INSTANTIATE_TEST_SUITE_P(Shares, DifferentialSeeds, ::testing::ValuesIn(seed_shares()),
                         [](const auto& info) {
                           return std::string(info.param.extended ? "extended" : "default") +
                                  "_" + std::to_string(info.param.first);
                         });

// A short program in both languages.
struct Fixture {
  std::string name;
  std::string ours;
  std::string gnu;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

std::vector<Fixture> fixtures() {
  return {
      // quillon splits at the first |, else &, +, -, /, *: so - and / group
      // to the right and / binds looser than *.
      {"expressions group the assembler's own way",
       "addiu r1,r0,10-2-3\n addiu r2,r0,64/4/2\n addiu r3,r0,8/2*2\n addiu r4,r0,2*8/4\n"
       " addiu r5,r0,1-2+3\n addiu r6,r0,1|2&3\n addiu r7,r0,6&3|8\n addiu r8,r0,-5-3\n"
       " addiu r9,r0,100/(0-7)\n lw r10,12-4-2(r29)\n",
       "addiu $1,$0,10-(2-3)\n addiu $2,$0,64/(4/2)\n addiu $3,$0,8/(2*2)\n"
       " addiu $4,$0,(2*8)/4\n addiu $5,$0,(1-2)+3\n addiu $6,$0,1|(2&3)\n"
       " addiu $7,$0,(6&3)|8\n addiu $8,$0,-(5-3)\n addiu $9,$0,100/(-7)\n"
       " lw $10,12-(4-2)($29)\n"},
      {"constants hold their expression's value",
       "k1 equ 2-3-4\nk2 equ k1*$10+%101\n addiu r1,r0,k2\n ori r2,r0,#k2&$FFFF\n"
       " lw r3,k1(r4)\n .word k1,k2\n",
       "k1 = 2-(3-4)\nk2 = (k1*0x10)+0b101\n addiu $1,$0,k2\n ori $2,$0,k2&0xffff\n"
       " lw $3,k1($4)\n .word k1,k2\n"},
      // The reach is -32768..32767 bytes from the instruction after the
      // branch: the farthest aligned targets are 32768 back and 32764 on.
      {"branches reach their farthest labels",
       "back: nop\n .block 32760,0\n beq r1,r2,back\n bne r3,r4,fwd\n .block 32764,$11\n"
       "fwd: bgez r5,fwd\n bc1t ahead\n .block 32764 0\nahead: bltzl r6,back+0\n",
       "back: nop\n .fill 32760,1,0\n beq $1,$2,back\n bne $3,$4,fwd\n .fill 32764,1,0x11\n"
       "fwd: bgez $5,fwd\n bc1t ahead\n .fill 32764,1,0\nahead: bltzl $6,.+4\n"},
      // .org renames the addresses that follow and writes nothing.
      {"labels after org take its addresses",
       ".org $1000\nstart: j start\n jal next+8\nnext: .word start,next\n .org $7FFF0000\n"
       "far: j far\n .word far,start\n bne r0,r0,far\n",
       "start: j start+0x1000\n jal next+0x1000+8\nnext: .word start+0x1000,next+0x1000\n"
       "far: j far+0x7FFF0000-16\n .word far+0x7FFF0000-16,start+0x1000\n bne $0,$0,far\n"},
      {"data directives lay out the same bytes",
       ".byte \"Hi; there!\",0,-1,255,-128,$7F,%10\n .align2\n .hword 65535,-32768,$1234\n"
       " .align8\n .word $FFFFFFFF,-2147483648,4294967295,12345678\n .block 3,#$AA\n"
       " .block #0,7\n .align4\n nop\n",
       ".ascii \"Hi; there!\"\n .byte 0,-1,255,-128,0x7f,0b10\n .balign 2\n"
       " .hword 65535,-32768,0x1234\n .balign 8\n"
       " .word 0xffffffff,-2147483648,4294967295,12345678\n .fill 3,1,0xaa\n .fill 0,1,7\n"
       " .balign 4\n nop\n"},
      {"operands outside GNU's rules give the words of their bits",
       " cache 33,0(r1)\n cache $FFFF,(r2)\n j $00000403\n beq r1,r2,5\n bne r1,r2,-1\n"
       " addiu r1,r2,$FFFFFFFF\n ori r1,r2,-32768\n lui r3,-1\n jalr r5,r5\n"
       " bltzal r31,0\n break 1025\n",
       " cache 1,0($1)\n cache 31,0($2)\n j 0x400\n beq $1,$2,.+4+4\n"
       " bne $1,$2,.+4-4\n addiu $1,$2,-1\n ori $1,$2,0x8000\n lui $3,0xffff\n"
       " .word 0x00A02809\n .word 0x07F00000\n break 1,1\n"},
  };
}

class DifferentialFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(DifferentialFixture, AssemblesAsGnuDoes) {
  SKIP_WITHOUT_TOOLS();
  const Fixture& f = GetParam();
  e2e::TempDir dir;
  dir.write("main.asm", f.ours);
  dir.write("gnu.s", "\t.set noreorder\n\t.set noat\n\t.set nomacro\n\t.text\n" + f.gnu);
  ASSERT_EQ(assemble_with_gnu(dir), "") << "GNU refused the fixture";
  e2e::RunResult run = e2e::run_quillon(dir, {"main.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string ours = dir.read("rom.v64");
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(differences(ours, dir.read("gnu.bin"), {}, f.name), "")
      << "quillon:\n" << f.ours << "GNU:\n" << f.gnu;
}

INSTANTIATE_TEST_SUITE_P(Cases, DifferentialFixture, ::testing::ValuesIn(fixtures()),
                         [](const auto& info) {
                           std::string name;
                           for (char c : info.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
