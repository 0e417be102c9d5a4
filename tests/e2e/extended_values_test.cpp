// 32-bit constants and addresses, the processor's branch reach and symbol
// tables of any size with --extended; the same sources without it fail as
// they always have.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string PASSES = "\nPass1 ok!\nPass2 ok!\nPass3 ok!";

// The text of a run whose pass 2 stops with `message` about main.asm.
std::string pass2_failure(const std::string& message) {
  return e2e::heading("main.asm") + "\nPass1 ok!\nPass2 \nmain.asm: " + message + "\n";
}

// The text of a run whose pass 3 stops with `message` about main.asm; such
// a run leaves its body file behind.
std::string pass3_failure(const std::string& message) {
  return e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ok!\nPass3 \nmain.asm: " + message + "\n";
}

// Code where cartridge code runs, with 32-bit constants, a constant that
// names a label, jumps and words of labels, and a branch back.
const char* const HIGH_CODE =
    "IO      equ $B3FF0020\n"
    "HALF    equ $8000\n"
    "        .org $80000400\n"
    "start:  jal sub\n"
    "        nop\n"
    "        j start\n"
    "        nop\n"
    "sub:    jr r31\n"
    "        nop\n"
    "BASE    equ start\n"
    "        .word start, sub, IO, HALF, BASE\n"
    "        beq r0, r0, start\n";

// A branch at 0 to a label 131068 bytes past the instruction after it, and
// one at $1FFFC back to 0 (-131072): .org moves the labels without filling.
const char* const FAR_BRANCHES =
    "top:    beq r1, r2, ahead\n"
    "        nop\n"
    "        .org $1FFFC\n"
    "        bne r3, r4, top\n"
    "ahead:  nop\n";

std::vector<Case> extended_cases() {
  const std::vector<std::string> extended = {"main.asm", "--extended"};
  return {
      {.name = "code at 80000400 with 32-bit constants",
       .files = {{"main.asm", HIGH_CODE}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = "0C 00 01 04 00 00 00 00 08 00 01 00 00 00 00 00 "
                "03 E0 00 08 00 00 00 00 80 00 04 00 80 00 04 10 "
                "B3 FF 00 20 00 00 80 00 80 00 04 00 10 00 FF F4",
       .args = extended},
      {.name = "a 32-bit constant without extended",
       .files = {{"main.asm", HIGH_CODE}},
       .out = pass2_failure("Error in line 1 : Constant value >$B3FF0020< not of required "
                            "size/type!"),
       .status = 255,
       .image = {}},
      {.name = "a constant of 8000 without extended",
       .files = {{"main.asm", "X equ $8000\n"}},
       .out = pass2_failure("Error in line 1 : Constant value >$8000< not of required "
                            "size/type!"),
       .status = 255,
       .image = {}},
      {.name = "org 80000400 without extended",
       .files = {{"main.asm", ".org $80000400\nnop\n"}},
       .out = pass2_failure("Error in line 1 : Invalid parameter!"),
       .status = 255,
       .image = {}},
      {.name = "a far label as a constant without extended",
       .files = {{"main.asm", ".org $10000\nstart: nop\n.org 0\nBASE equ start\n"}},
       .out = pass2_failure("Error in line 4 : Constant value >start< not of required "
                            "size/type!"),
       .status = 255,
       .image = {}},
      {.name = "branches at the edges of their reach",
       .files = {{"main.asm", FAR_BRANCHES}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = "10 22 7F FF 00 00 00 00 14 64 80 00 00 00 00 00",
       .args = extended},
      {.name = "branches beyond 32 KB without extended",
       .files = {{"main.asm", FAR_BRANCHES}},
       .out = pass3_failure("Error in line 1 : Par3 >ahead< not of required size/type"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "a branch 131072 bytes forward",
       .files = {{"main.asm", "beq r1, r2, ahead\n.org $20004\nahead: nop\n"}},
       .out = pass3_failure("Error in line 1 : Par3 >ahead< not of required size/type"),
       .status = 255,
       .image = {},
       .args = extended,
       .body_left = true},
      {.name = "a branch 131076 bytes back",
       .files = {{"main.asm", "top: nop\n.org $20000\nbne r3, r4, top\n"}},
       .out = pass3_failure("Error in line 3 : Par3 >top< not of required size/type"),
       .status = 255,
       .image = {},
       .args = extended,
       .body_left = true},
      {.name = "a branch beyond 32 KB to a byte not on a word",
       .files = {{"main.asm", "beq r1, r2, ahead\n.org $8006\nahead: .byte 1\n"}},
       .out = pass3_failure("Error in line 1 : Par3 >ahead< not of required size/type"),
       .status = 255,
       .image = {},
       .args = extended,
       .body_left = true},
  };
}

class ExtendedValues : public testing::TestWithParam<Case> {};
TEST_P(ExtendedValues, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, ExtendedValues, testing::ValuesIn(extended_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// Labels and constants at 32-bit values go into the symbol file sorted as
// unsigned numbers, labels ahead of constants at equal values.
TEST(ExtendedValues, SymbolFileOfHighAddresses) {
  e2e::TempDir dir;
  dir.write("main.asm", HIGH_CODE);
  auto run = e2e::run_quillon(dir, {"main.asm", "--extended", "--symbols", "main.sym"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(dir.read("main.sym"),
            "00008000 HALF\n"
            "80000400 start\n"
            "80000400 BASE\n"
            "80000410 sub\n"
            "B3FF0020 IO\n");
}

// 10,000 labels and 10,000 constants, in pairs of lines: label i holds the
// word of constant i (3 * i). With the label first in each pair, or the
// constant first, the default language stops at the 201st of that kind.
std::string many_symbols(bool label_first) {
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    const std::string label = "l" + n + ": .word c" + n + "\n";
    const std::string constant = "c" + n + " equ " + n + "*3\n";
    // A label's word names a constant defined further down, which pass 3 knows.
    text += label_first ? label + constant : constant + label;
  }
  return text;
}

uint32_t word_at(const std::string& bytes, size_t index) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word = (word << 8) | static_cast<uint8_t>(bytes[index * 4 + i]);
  return word;
}

TEST(ExtendedValues, TenThousandLabelsAndConstants) {
  for (bool label_first : {false, true}) {
    SCOPED_TRACE(label_first ? "labels first" : "constants first");
    e2e::TempDir dir;
    dir.write("main.asm", many_symbols(label_first));
    auto run = e2e::run_quillon(dir, {"main.asm", "--extended", "--symbols", "main.sym"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string image = dir.read("rom.v64");
    ASSERT_EQ(image.size(), 40000u);
    for (size_t i : {0u, 199u, 200u, 4567u, 9999u}) EXPECT_EQ(word_at(image, i), 3 * i) << i;
    const std::string symbols = "\n" + dir.read("main.sym");
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), '\n'), 20001);
    for (const char* line : {"\n00000000 l0\n00000000 c0\n", "\n00000320 l200\n",
                             "\n00000258 c200\n", "\n00009C3C l9999\n", "\n0000752D c9999\n"}) {
      EXPECT_NE(symbols.find(line), std::string::npos) << line;
    }

    auto normal = e2e::run_quillon(dir, {"main.asm"});
    EXPECT_EQ(normal.status, 255);
    const std::string full =
        label_first ? "Unable to create label entry!" : "Unable to create constant entry!";
    EXPECT_EQ(normal.out, pass2_failure("Error in line 401 : " + full));
  }
}

}  // namespace
