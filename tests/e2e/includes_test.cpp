// Included files seen from outside: what pass 1 prints, where the included
// text lands in the image, how later diagnostics name include files and
// lines, and the work file that a failed pass 1 leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/harness.h"

using e2e::Case;

namespace {

// Assembles small sources with .include directives and checks the printed passes, the exit status,
// the image and the files left behind. Some cases place included text and labels, some provoke
// errors in pass 3 to see which file and line the message names, and others make pass 1 itself
// fail through a missing file, bad content or too many includes. String builders supply the
// repeated parts and the table feeds one parameterised test; the two tests that need a directory
// or the work file's exact bytes set up their own.
const std::string PASS1 = e2e::heading("main.asm") + "\nPass1 ";

// Pass 1 with the given include lines, closed by "ok!", then pass 2.
std::string expanded(std::initializer_list<const char*> names) {
  std::string out = PASS1;
  for (const char* name : names) out += std::string("\nInclude File: ") + name;
  // Stops after "Pass2 " so that each case can append how passes 2 and 3 went, for example
  // "ok!\nPass3 ok!".
  return out + "ok!\nPass2 ";
}

// Nine lines of comment; a directive then stands on line ten.
const std::string NINE_LINES = "; 1\n; 2\n; 3\n; 4\n; 5\n; 6\n; 7\n; 8\n; 9\n";

std::string many_directives(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ".include \"e.inc\"\n";
  return text;
}

// The pass-1 lines of count expansions of one file.
std::string listed(const std::string& name, int count) {
  std::string lines;
  // A directive refused for being one too many prints no such line, so the cases that reach a 57th
  // include still list 56.
  for (int i = 0; i < count; ++i) lines += "\nInclude File: " + name;
  return lines;
}

std::vector<Case> include_cases() {
  return {
      {.name = "included text lands in place",
       .files = {{"main.asm", ".byte 1\n.include \"two.inc\"\n.byte 4\n"},
                 {"two.inc", ".byte 2\n.byte 3\n"}},
       .out = expanded({"two.inc"}) + "ok!\nPass3 ok!",
       .image = "01 02 03 04"},
      {.name = "label before a directive has the address of the included text",
       .files = {{"main.asm", ".byte 1, 2, 3, 4\nstart: .include \"data.inc\"\n"},
                 {"data.inc", ".word start\n"}},
       .out = expanded({"data.inc"}) + "ok!\nPass3 ok!",
       .image = "01 02 03 04 00 00 00 04"},
      {.name = "error on the second line of an include file",
       .files = {{"main.asm", NINE_LINES + ".include \"two.inc\"\n; 11\n; 12\n"},
                 {"two.inc", "; one\nbogus\n"}},
       .out = expanded({"two.inc"}) + "ok!\nPass3 \n1.Include-File: Syntax Error in line 2: bogus!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "main source counts on from the directive's line after an include",
       .files = {{"main.asm", NINE_LINES + ".include \"two.inc\"\n; 11\nbogus\n"},
                 {"two.inc", "; one\n; two\n"}},
       .out = expanded({"two.inc"}) + "ok!\nPass3 \nmain.asm: Syntax Error in line 12: bogus!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "nested include is numbered second and a later one third",
       .files = {{"main.asm", ".include \"outer.inc\"\n.include \"third.inc\"\n"},
                 {"outer.inc", ".byte 1\n.include \"inner.inc\"\n"},
                 {"inner.inc", ".byte 2\n"},
                 {"third.inc", ".byte 3\nbogus\n"}},
       .out = expanded({"outer.inc", "inner.inc", "third.inc"}) +
              "ok!\nPass3 \n3.Include-File: Syntax Error in line 2: bogus!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "rest of an outer include after a nested one counts on in the outer file",
       .files = {{"main.asm", ".include \"outer.inc\"\n"},
                 {"outer.inc", ".include \"inner.inc\"\nbogus\n"},
                 {"inner.inc", "; inner\n"}},
       .out = expanded({"outer.inc", "inner.inc"}) +
              "ok!\nPass3 \n1.Include-File: Syntax Error in line 2: bogus!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "string error inside an include stops pass 1",
       .files = {{"main.asm", ".include \"a.inc\"\n"}, {"a.inc", "; one\n.byte \"two\n"}},
       .out = PASS1 + "\nInclude File: a.inc\n1.Include-File: Newline in constant in line 2!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "missing include file",
       .files = {{"main.asm", "nop\n.include \"gone.inc\"\n"}},
       .out = PASS1 + "\nInclude File: gone.inc\nCould not open include file >gone.inc<!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "bare word operand",
       .files = {{"main.asm", ".include a.inc\n"}, {"a.inc", "nop\n"}},
       .out = PASS1 + "\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "include file holding a NUL byte",
       .files = {{"main.asm", ".include \"nul.inc\"\n"}, {"nul.inc", std::string("nop\0\n", 5)}},
       .out = PASS1 + "\nInclude File: nul.inc\nFile >nul.inc< contains a NUL byte!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "fifty-six includes fit",
       .files = {{"main.asm", many_directives(56) + ".byte 7\n"}, {"e.inc", ".byte 1\n"}},
       .out = PASS1 + listed("e.inc", 56) + "ok!\nPass2 ok!\nPass3 ok!",
       .image = e2e::hex(std::string(56, '\x01')) + " 07 00 00 00"},  // closing fill to 4
      {.name = "the fifty-seventh include fails",
       .files = {{"main.asm", many_directives(57)}, {"e.inc", "; e\n"}},
       .out =
           PASS1 + listed("e.inc", 56) + "\nmain.asm: Error in line 57 : Too many include files!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "a file that includes itself",
       .files = {{"main.asm", ".include \"self.inc\"\n"},
                 {"self.inc", "; self\n.include \"self.inc\"\n"}},
       .out = PASS1 + listed("self.inc", 56) +
              "\n56.Include-File: Error in line 2 : Too many include files!\n",
       .status = 255,
       .image = {},
       .work_left = true},
  };
}

class Includes : public testing::TestWithParam<Case> {};

TEST_P(Includes, Runs) { e2e::check_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Includes, testing::ValuesIn(include_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// A name that exists but belongs to a directory gets the same message as a missing file.
TEST(IncludeFiles, DirectoryIsNoIncludeFile) {
  e2e::TempDir dir;
  dir.write("main.asm", ".include \"sub\"\n");
  std::filesystem::create_directory(dir.at("sub"));
  auto run = e2e::run_quillon(dir, {"main.asm"});
  EXPECT_EQ(run.out, PASS1 + "\nInclude File: sub\nCould not open include file >sub<!\n");
  EXPECT_EQ(run.status, 255);
  // Nothing was expanded, so the work file holds the source text unchanged.
  EXPECT_EQ(dir.read("~0.tmp"), ".include \"sub\"\n");
}

// After a failed pass 1 the work file holds what the last expansion made.
TEST(IncludeFiles, FailedPassOneLeavesTheLastExpansion) {
  struct Left {
    const char* name;
    std::string source;
    std::string work;
  };
  // In the second case the expansion of a.inc replaces the directive and the blanks before it by
  // the byte C8, the file's text and the byte 01; the comment after the directive stays. The line
  // for gone.inc is still a directive, since its file could not be opened.
  const Left cases[] = {
      {"nothing expanded", "nop\n.include \"gone.inc\"\n", "nop\n.include \"gone.inc\"\n"},
      {"one expanded before the missing one", "nop\n  .include \"a.inc\" ; a\n.include \"gone.inc\"\n",
       "nop\n\xC8nop\n\x01 ; a\n.include \"gone.inc\"\n"},
  };
  for (const Left& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("main.asm", c.source);
    // Written for both cases, though only the second includes it.
    dir.write("a.inc", "nop\n");
    auto run = e2e::run_quillon(dir, {"main.asm"});
    EXPECT_EQ(run.status, 255);
    // Compared as hex so that bytes such as C8 and 01 can be read in a failure message.
    EXPECT_EQ(e2e::hex(dir.read("~0.tmp")), e2e::hex(c.work));
  }
}

}  // namespace
