// Branches near the processor's reach of +-128 KB, and jumps and words of
// labels in code at $80000400, assembled by quillon with --extended and by
// the GNU tools; the two streams of words must be equal word for word. GNU's
// .org counts from the start of its section, so its object is linked with
// the text at $80000400 instead, which also fills in its jumps and words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/gnu_words.h"
#include "e2e/harness.h"

namespace {

// Where the code stands.
constexpr const char* BASE = "0x80000400";

// One branch: its mnemonic, whether it compares two registers, and its
// distance in bytes from the instruction after it.
struct Branch {
  const char* mnemonic;
  bool two_registers;
  int distance;
};

const Branch BRANCHES[] = {
    {"beq", true, -131072},  {"bne", true, -131068},    {"beql", true, -65536},
    {"bgez", false, -32772}, {"bltz", false, -32768},   {"blez", false, 32764},
    {"bgtz", false, 32768},  {"bgezal", false, 65540},  {"bnel", true, 131064},
    {"beq", true, 131068},   {"bltzall", false, 131068}};

// The branches stand in the middle of a field of nops, each followed by a
// nop, far enough from both ends for the farthest target.
constexpr int FIRST_BRANCH = 32768;

// The program on both sides: the field with its labels and branches, then
// jumps to labels and words of labels.
struct Program {
  std::string ours;
  std::string gnu;
};

std::string label_at(int index) { return "at" + std::to_string(index); }

Program reach_program() {
  std::map<int, std::string> lines;  // word index -> statement, both sides alike but registers
  std::map<int, std::string> gnu_lines;
  std::map<int, bool> labelled;
  int last_index = 0;
  for (size_t k = 0; k < std::size(BRANCHES); ++k) {
    const Branch& b = BRANCHES[k];
    const int at = FIRST_BRANCH + 2 * static_cast<int>(k);
    const int target = at + 1 + b.distance / 4;
    labelled[target] = true;
    const std::string rs = std::to_string(k + 1);
    const std::string rt = std::to_string(k + 2);
    std::string ours = std::string(b.mnemonic) + " r" + rs;
    std::string gnu = std::string(b.mnemonic) + " $" + rs;
    if (b.two_registers) {
      ours += ", r" + rt;
      gnu += ", $" + rt;
    }
    lines[at] = ours + ", " + label_at(target);
    gnu_lines[at] = gnu + ", " + label_at(target);
    last_index = std::max(last_index, target);
  }
  labelled[0] = true;
  const int field = last_index + 1;
  labelled[field - 1] = true;

  Program p;
  p.ours = "        .org $80000400\n";
  p.gnu = ".set noreorder\n.set noat\n.set nomacro\n.text\n";
  for (int i = 0; i < field; ++i) {
    const std::string head = labelled.count(i) ? label_at(i) + ": " : "";
    p.ours += head + (lines.count(i) ? lines[i] : "nop") + "\n";
    p.gnu += head + (gnu_lines.count(i) ? gnu_lines[i] : "nop") + "\n";
  }
  const std::string first = label_at(0);
  const std::string middle = label_at(FIRST_BRANCH + 1 + BRANCHES[0].distance / 4);
  const std::string last = label_at(field - 1);
  const std::string tail = "j " + first + "\njal " + last + "\nj " + middle + "\njal " + first +
                           "\n.word " + first + ", " + last + ", " + middle + "\nend: .word end\n";
  p.ours += tail;
  p.gnu += tail;
  return p;
}

using e2e::gnu_tools_present;
using e2e::hex_word;
using e2e::word_at;

TEST(GnuReach, FarBranchesAndHighJumpsEncodeAsTheGnuToolsDo) {
  if (!gnu_tools_present(true)) {
    GTEST_SKIP() << "mips-linux-gnu-as, -ld and -objcopy are not installed (Debian package "
                    "binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  const Program program = reach_program();
  e2e::TempDir dir;
  dir.write("main.asm", program.ours);
  dir.write("gnu.s", program.gnu);
  e2e::RunResult run = e2e::run_quillon(dir, {"main.asm", "--extended"});
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(run.out, e2e::clean_run());

  const std::string command =
      "cd '" + dir.path() +
      "' && mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB -o gnu.o gnu.s 2>gnu.err && "
      "mips-linux-gnu-ld -Ttext=" +
      BASE + " -e " + BASE +
      " -o gnu.elf gnu.o 2>>gnu.err && "
      "mips-linux-gnu-objcopy -O binary -j .text gnu.elf gnu.bin 2>>gnu.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("gnu.err");

  const std::string ours = dir.read("rom.v64");
  const std::string gnu = dir.read("gnu.bin");
  ASSERT_EQ(ours.size() % 4, 0u);
  // GNU pads its section to its alignment with zero bytes.
  ASSERT_GE(gnu.size(), ours.size());
  EXPECT_EQ(gnu.substr(ours.size()), std::string(gnu.size() - ours.size(), '\0'));
  size_t differing = 0;
  for (size_t i = 0; i < ours.size() / 4 && differing < 20; ++i) {
    if (word_at(ours, i) == word_at(gnu, i)) continue;
    ++differing;
    ADD_FAILURE() << "word " << i << ": quillon " << hex_word(word_at(ours, i)) << ", GNU "
                  << hex_word(word_at(gnu, i));
  }
}

}  // namespace
