// Where diagnostics say a statement stands: every message names the file and
// line of the faulty statement, also around include files with and without a
// final line feed, nested ones, and sources that hold bytes of the marker
// values (a byte-order mark, Latin-1 or UTF-8 text).
#include <gtest/gtest.h>

#include "e2e/harness.h"

using e2e::Case;

namespace {

// Stops right after "Pass1 " without its "ok!", because the names of the include files are printed
// between the two. The heading is fixed to main.asm, so every case built on it has to call its
// main source by that name.
const std::string PASS1 = e2e::heading("main.asm") + "\nPass1 ";

// Gives the expected output up to the point where pass 2 reports. The names have to stand in the
// order pass 1 reads the files: {"outer.inc", "inner.inc"} yields "Pass1 ", one "Include File:"
// line for each, then "ok!" and "Pass2 ". An empty list yields "Pass1 ok!" directly. What pass 2
// ends with is left to the caller.
std::string expanded(std::initializer_list<const char*> names) {
  std::string out = PASS1;
  // Each name brings its line feed in front and none behind, so the "ok!" added below joins the
  // last name on the same line.
  for (const char* name : names) out += std::string("\nInclude File: ") + name;
  return out + "ok!\nPass2 ";
}

// A case that fails in pass 2 with `message`.
Case pass2_failure(std::string name, std::vector<std::pair<std::string, std::string>> files,
                   std::initializer_list<const char*> includes, const std::string& message) {
  // The message starts on a new line after "Pass2 " and carries its own file prefix, main.asm or a
  // numbered Include-File, since that prefix is what these cases check. Unlike a failure in pass
  // 3, no body file is expected to remain.
  return {.name = std::move(name),
          .files = std::move(files),
          .out = expanded(includes) + "\n" + message + "\n",
          .status = 255,
          .image = {}};
}

// A case that fails in pass 3 with `message`.
Case pass3_failure(std::string name, std::vector<std::pair<std::string, std::string>> files,
                   std::initializer_list<const char*> includes, const std::string& message) {
  // Pass 2 has to be closed with "ok!" before the "Pass3 " line. Pass 3 is the one that writes the
  // body, so a run stopped there leaves the body file, and body_left tells the check to expect it.
  return {.name = std::move(name),
          .files = std::move(files),
          .out = expanded(includes) + "ok!\nPass3 \n" + message + "\n",
          .status = 255,
          .image = {},
          .body_left = true};
}

const std::string FIVE_NOPS = " nop\n nop\n nop\n nop\n nop\n";

std::vector<Case> location_cases() {
  // The en dash before a 1 is split into two literals because a hex escape takes in every hex
  // digit that follows, so "\x93" and "1" in one literal would read as a single escape. In the
  // last case the string gives four bytes and .byte 1 a fifth, which the closing fill extends to
  // eight.
  return {
      pass2_failure("error on the last line of an include without a line feed",
                    {{"main.asm", FIVE_NOPS + ".include \"i.inc\"\n nop\n"},
                     {"i.inc", " nop\n nop\n nop\n addiu r1,r"}},
                    {"i.inc"}, "1.Include-File: Error in line 4 : Too few parameters!"),
      pass2_failure("error on the last line of an include with a line feed",
                    {{"main.asm", FIVE_NOPS + ".include \"i.inc\"\n nop\n"},
                     {"i.inc", " nop\n nop\n nop\n addiu r1,r\n"}},
                    {"i.inc"}, "1.Include-File: Error in line 4 : Too few parameters!"),
      pass3_failure("directive error after an include counts on from the directive's line",
                    {{"main.asm", " nop\n.include \"x.inc\"\n nop\n nop\n.word nolabel\n"},
                     {"x.inc", " nop\n"}},
                    {"x.inc"}, "main.asm: Illegal Parameter in line 5!"),
      pass3_failure("directive error after an include without a line feed",
                    {{"main.asm", " nop\n.include \"x.inc\"\n nop\n nop\n.word nolabel\n"},
                     {"x.inc", " nop"}},
                    {"x.inc"}, "main.asm: Illegal Parameter in line 5!"),
      // outer.inc holds the inner include on its line 2; inner.inc is the
      // second include file.
      pass3_failure("first line of a nested include",
                    {{"main.asm", "nop\n.include \"outer.inc\"\nnop\n"},
                     {"outer.inc", "nop\n.include \"inner.inc\"\nnop\n"},
                     {"inner.inc", "bogus\nnop\n"}},
                    {"outer.inc", "inner.inc"}, "2.Include-File: Syntax Error in line 1: bogus!"),
      pass3_failure("last line of a nested include without a line feed",
                    {{"main.asm", "nop\n.include \"outer.inc\"\nnop\n"},
                     {"outer.inc", "nop\n.include \"inner.inc\"\nnop\n"},
                     {"inner.inc", "nop\nbogus"}},
                    {"outer.inc", "inner.inc"}, "2.Include-File: Syntax Error in line 2: bogus!"),
      pass3_failure("outer include after a nested one without a line feed",
                    {{"main.asm", "nop\n.include \"outer.inc\"\nnop\n"},
                     {"outer.inc", "nop\n.include \"inner.inc\"\nbogus\n"},
                     {"inner.inc", "nop\nnop"}},
                    {"outer.inc", "inner.inc"}, "1.Include-File: Syntax Error in line 3: bogus!"),
      pass3_failure("last line of an outer include without a line feed after a nested one",
                    {{"main.asm", "nop\n.include \"outer.inc\"\nnop\n"},
                     {"outer.inc", "nop\n.include \"inner.inc\"\nnop\nbogus"},
                     {"inner.inc", "nop\n"}},
                    {"outer.inc", "inner.inc"}, "1.Include-File: Syntax Error in line 4: bogus!"),
      pass3_failure("first line of an include that opens with a nested include",
                    {{"main.asm", "nop\n.include \"outer.inc\"\nnop\n"},
                     {"outer.inc", ".include \"inner.inc\"\nbogus\n"},
                     {"inner.inc", "nop"}},
                    {"outer.inc", "inner.inc"}, "1.Include-File: Syntax Error in line 2: bogus!"),
      pass3_failure("main source after nested includes without line feeds",
                    {{"main.asm", "nop\n.include \"outer.inc\"\nnop\nbogus\n"},
                     {"outer.inc", "nop\n.include \"inner.inc\""},
                     {"inner.inc", "nop"}},
                    {"outer.inc", "inner.inc"}, "main.asm: Syntax Error in line 4: bogus!"),
      pass3_failure("include file ending in a comment without a line feed",
                    {{"main.asm", "nop\n.include \"c.inc\"\nbogus\n"}, {"c.inc", "nop ; the end"}},
                    {"c.inc"}, "main.asm: Syntax Error in line 3: bogus!"),
      pass2_failure("label before a directive stays in its file",
                    {{"main.asm", "here: nop\nhere: .include \"a.inc\"\n"}, {"a.inc", "nop\n"}},
                    {"a.inc"}, "main.asm: Error in line 2 : Symbol >here< defined more than once!"),
      pass2_failure("label at the start of an include file",
                    {{"main.asm", "here: nop\n.include \"a.inc\"\n"}, {"a.inc", "here: nop\n"}},
                    {"a.inc"}, "1.Include-File: Error in line 1 : Symbol >here< defined more than once!"),
      // Bytes of 200 or more outside strings are the source's own.
      pass3_failure("byte-order mark is refused as a word",
                    {{"main.asm", "\xEF\xBB\xBF nop\n"}}, {},
                    "main.asm: Syntax Error in line 1: \xEF\xBB\xBF!"),
      pass3_failure("Latin-1 letter in a word is refused with the word",
                    {{"main.asm", "nop\n; caf\xE9\n n\xE9p\n"}}, {},
                    "main.asm: Syntax Error in line 3: n\xE9p!"),
      pass3_failure("en dash in an operand is refused with the operand",
                    {{"main.asm", "nop\n addiu r1,r2,\xE2\x80\x93" "1\n"}}, {},
                    "main.asm: Error in line 2 : Par3 >\xE2\x80\x93" "1< not of required size/type"),
      pass3_failure("UTF-8 text in an include file names that file",
                    {{"main.asm", "nop\n.include \"u.inc\"\nnop\n"},
                     {"u.inc", "; \xE2\x80\x9C\xC3\xA9\xE2\x80\x9D\n.byte \"\xE2\x82\xAC\",0\n n\xE2\x80\x93p\n"}},
                    {"u.inc"}, "1.Include-File: Syntax Error in line 3: n\xE2\x80\x93p!"),
      {.name = "UTF-8 text in comments and strings assembles",
       .files = {{"main.asm", "; caf\xC3\xA9 \xE2\x80\x93 \xEF\xBB\xBF\n.byte \"\xE2\x82\xAC\xC8\"\n.byte 1 ; \xE9\n"}},
       .out = e2e::clean_run(),
       .image = "E2 82 AC C8 01 00 00 00"},
  };
}

// Instantiated under the prefix Cases, these tests belong to the suite Cases/Locations. The plain
// TEST below can therefore use the name Locations without sharing this fixture, which GoogleTest
// demands within one suite.
class Locations : public testing::TestWithParam<Case> {};

TEST_P(Locations, NameTheStatementsFileAndLine) { e2e::check_case(GetParam()); }
// GoogleTest needs a distinct name for each parameter, so two cases must not end up with the same
// case_name.
INSTANTIATE_TEST_SUITE_P(Cases, Locations, testing::ValuesIn(location_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// The listing of a source with such bytes: every row names its true file and
// line, and the bytes stand in the rows as they are.
TEST(Locations, ListingOfASourceWithHighBytes) {
  e2e::TempDir dir;
  // The high bytes stand both in a comment and in a string: the first places nothing, the second
  // places three bytes.
  dir.write("main.asm", "; \xEF\xBB\xBF caf\xE9\n.byte \"\xE2\x82\xAC\"\n.include \"u.inc\"\n.byte 9\n");
  dir.write("u.inc", "; \xE2\x80\x93\n.byte 1");
  auto run = e2e::run_quillon(dir, {"--listing", "main.lst", "main.asm"});
  EXPECT_EQ(run.status, 0) << run.out;
  // Rows without bytes leave the address column blank. The string takes addresses 0 to 2, the
  // include's byte 3 and the last statement 4; the fill from 5 to 7 completes the word and,
  // belonging to no statement, has a row without file or line.
  EXPECT_EQ(dir.read("main.lst"),
            "main.asm:1                               ; \xEF\xBB\xBF caf\xE9\n"
            "main.asm:2  00000000  E282AC             .byte \"\xE2\x82\xAC\"\n"
            "main.asm:3                               .include \"u.inc\"\n"
            "u.inc:1                                  ; \xE2\x80\x93\n"
            "u.inc:2     00000003  01                 .byte 1\n"
            "main.asm:4  00000004  09                 .byte 9\n"
            "            00000005  000000\n");
}

}  // namespace
