// The instructions and register names of --extended seen from outside: a
// name that a source defines keeps its meaning in both languages, and what
// only the extended language knows fails without it as before.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string RUN_START = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ";
const std::string PASS3 = RUN_START + "ok!\nPass3 ";

// A source run without and with --extended: the same image from both when
// `without` is nullopt, else the default language's failure and then the
// image of the extended language.
struct LanguageCase {
  std::string name;
  std::string source;
  std::string image;
  std::optional<std::string> without = std::nullopt;  // what the default language prints
  bool pass3_failure = false;  // the default run fails in pass 3, leaving its body file
};

const LanguageCase LANGUAGE_CASES[] = {
    // Names that the source defines keep their values in both languages.
    {"a label sp keeps its value as a register", "nop\nnop\nsp: jr sp\n lw r1,0(sp)\n",
     "00 00 00 00 00 00 00 00 01 00 00 08 8D 01 00 00"},
    {"a constant t0 keeps its value as a register", "t0 equ 5\n jr t0\n lw t0,0(t0)\n",
     "00 A0 00 08 8C A5 00 00"},
    {"a constant f3 keeps its value as a floating-point register",
     "f3 equ 7\n lwc1 f3,0(r4)\n mfc1 r2,f3\n", "C4 87 00 00 44 02 38 00"},
    {"a constant a makes ra its value", "a equ 3\n jr ra\n", "00 60 00 08"},
    {"a label named like a floating-point mnemonic stays a label", "nop\nsqrt.s: nop\n",
     "00 00 00 00 00 00 00 00"},
    {"a constant named like a floating-point mnemonic stays a constant", "abs.d equ 4\n nop\n",
     "00 00 00 00"},
    {"registers of coprocessor 1 by number", "lwc1 r3,4(r5)\n mfc1 r2,5\n ctc1 2,r31\n",
     "C4 A3 00 04 44 02 28 00 44 C2 F8 00"},
    // What only the extended language knows.
    {"ABI register names", " addu v0,a0,a1\n lw $ra,-4(sp)\n jr $ra\n",
     "00 85 10 21 8F BF FF FC 03 E0 00 08",
     "\nmain.asm: Error in line 1 : Par1 >v0< not of required size/type\n", true},
    {"floating-point instructions and registers", " add.s f1,f3,f5\n c.ngle.d f31,f0\n",
     "46 05 18 40 46 20 F8 39", "\nmain.asm: Syntax Error in line 1: add.s!\n", true},
    {"syscall, break and traps without their code, jalr with one register",
     "syscall\nbreak\nteq r1,r2\njalr r5\n", "00 00 00 0C 00 00 00 0D 00 22 00 34 00 A0 F8 09",
     "\nmain.asm: Error in line 1 : Too few parameters!\n"},
};

std::vector<Case> language_cases() {
  std::vector<Case> cases;
  for (const LanguageCase& c : LANGUAGE_CASES) {
    Case without{.name = c.name + " without extended",
                 .files = {{"main.asm", c.source}},
                 .out = e2e::clean_run(),
                 .image = c.image};
    if (c.without) {
      without.out = (c.pass3_failure ? PASS3 : RUN_START) + *c.without;
      without.status = 255;
      without.image = std::nullopt;
      without.body_left = c.pass3_failure;
    }
    cases.push_back(without);
    cases.push_back({.name = c.name + " with extended",
                     .files = {{"main.asm", c.source}},
                     .out = e2e::clean_run(),
                     .image = c.image,
                     .args = {"--extended", "main.asm"}});
  }
  // Without a symbol a, the default language reads "ra" as the prefix r and
  // the hex digit a (r10), and so does the extended one; "$ra" is r31.
  cases.push_back({.name = "ra without a symbol a is r10 in both languages",
                   .files = {{"main.asm", " jr ra\n jr $ra\n jr $sp\n"}},
                   .out = e2e::clean_run(),
                   .image = "01 40 00 08 03 E0 00 08 03 A0 00 08",
                   .args = {"--extended", "main.asm"}});
  cases.push_back({.name = "a floating-point comparison with one register is too few",
                   .files = {{"main.asm", "nop\n c.eq.s f1\n"}},
                   .out = RUN_START + "\nmain.asm: Error in line 2 : Too few parameters!\n",
                   .status = 255,
                   .image = {},
                   .args = {"--extended", "main.asm"}});
  cases.push_back(
      {.name = "f32 is no floating-point register",
       .files = {{"main.asm", "nop\n mov.d f0,f32\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 2 : Par2 >f32< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = {"--extended", "main.asm"},
       .body_left = true});
  return cases;
}

class ExtendedInstructions : public testing::TestWithParam<Case> {};
TEST_P(ExtendedInstructions, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, ExtendedInstructions, testing::ValuesIn(language_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

}  // namespace
