// The body in both byte orders, the data and layout directives, the
// cartridge header and the image file, seen from outside.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string RUN_START = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ";
const std::string PASS3 = RUN_START + "ok!\nPass3 ";
const std::string HEADED = e2e::clean_run() + "\nBuilding Header......ok!";

// Console text of a run that pass 2 stops with the message.
std::string pass2_fails(const std::string& message) {
  return RUN_START + "\nmain.asm: " + message + "\n";
}
// Console text of a run that pass 3 stops with the message.
std::string pass3_fails(const std::string& message) {
  return PASS3 + "\nmain.asm: " + message + "\n";
}

using e2e::header_hex;

std::vector<Case> order_cases() {
  return {
      {.name = "big-endian",
       .files = {{"main.asm", ".word $12345678\n.hword $ABCD\n.byte 1,2\n"}},
       .out = e2e::clean_run(),
       .image = "12 34 56 78 AB CD 01 02"},
      {.name = "byte-swapped",
       .files = {{"main.asm", ".changebytes\n.word $12345678\n.hword $ABCD\n.byte 1,2,3,4\n"}},
       .out = e2e::clean_run(),
       .image = "34 12 78 56 CD AB 02 01 04 03 00 00"},
      {.name = "instructions byte-swapped",
       .files = {{"main.asm", ".changebytes\naddiu r1, r0, $1234\n"}},
       .out = e2e::clean_run(),
       .image = "01 24 34 12"},
      {.name = "pending byte stays pending across a big-endian stretch",
       .files = {{"main.asm",
                  ".changebytes\n.byte 1\n.nochangebytes\n.byte 2,3\n"
                  ".changebytes\n.byte 4\n"}},
       .out = e2e::clean_run(),
       .image = "02 03 04 01"},
      {.name = "halfword after org reaches the file ahead of the pending byte",
       .files = {{"main.asm", ".changebytes\n.byte 1\n.org 4\n.hword $ABCD\n.byte 5\n"}},
       .out = e2e::clean_run(),
       .image = "CD AB 05 01"},
      {.name = "misplaced hword stops pass 2",
       .files = {{"main.asm", ".byte 1\n.hword 2\n"}},
       .out = pass2_fails("Error in line 2 : hword on odd address. Use .align2!"),
       .status = 255,
       .image = {}},
      {.name = "misplaced word stops pass 2",
       .files = {{"main.asm", ".byte 1,2\n\n.word 5, 6\n"}},
       .out = pass2_fails("Error in line 3 : Word on word-odd address. Use .align4!"),
       .status = 255,
       .image = {}},
      {.name = "misplaced instruction names its own line",
       .files = {{"main.asm", ".hword 1\nnop\nnop\n"}},
       .out = pass2_fails("Error in line 2 : Word on word-odd address. Use .align4!"),
       .status = 255,
       .image = {}},
      {.name = "misplaced instruction on the last line",
       .files = {{"main.asm", ".hword 1\nnop"}},
       .out = pass2_fails("Error in line 2 : Word on word-odd address. Use .align4!"),
       .status = 255,
       .image = {}},
      {.name = "align2 then hword",
       .files = {{"main.asm", ".byte 1\n.align2\n.hword 2\n"}},
       .out = e2e::clean_run(),
       .image = "01 00 00 02"},
  };
}

std::vector<Case> directive_cases() {
  return {
      {.name = "byte strings and values",
       .files = {{"main.asm", ".byte \"AB\" 0 -1\n.byte 255,-128 ; limits\n.byte\n"}},
       .out = e2e::clean_run(),
       .image = "41 42 00 FF FF 80 00 00"},
      {.name = "byte overflow stops pass 2",
       .files = {{"main.asm", "\n.byte 256\n"}},
       .out = pass2_fails("Error! Overflow at line 2!"),
       .status = 255,
       .image = {}},
      {.name = "byte below range stops pass 2",
       .files = {{"main.asm", ".byte -129"}},
       .out = pass2_fails("Error! Overflow at line 1!"),
       .status = 255,
       .image = {}},
      {.name = "byte of a label further down",
       .files = {{"main.asm", ".byte later\n.align4\nlater:\n"}},
       .out = e2e::clean_run(),
       .image = "04 00 00 00"},
      {.name = "byte of a label out of range fails in pass 3",
       .files = {{"main.asm", ".byte later\n.org 300\nlater:\n"}},
       .out = pass3_fails("Error! Overflow at line 1!"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "byte that is no expression fails in pass 3",
       .files = {{"main.asm", "nop\n.byte 1 2+ 3\n"}},
       .out = pass3_fails("Illegal Parameter in line 2!"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "hword limits",
       .files = {{"main.asm", ".hword 65535, -32768\n"}},
       .out = e2e::clean_run(),
       .image = "FF FF 80 00"},
      {.name = "hword alone names its line",
       .files = {{"main.asm", "nop\n.hword\nnop\n"}},
       .out = pass2_fails("Error in line 2 :  Missing value(s) after .hword!"),
       .status = 255,
       .image = {}},
      {.name = "word alone on the last line",
       .files = {{"main.asm", "nop\n.word"}},
       .out = pass2_fails("Error in line 2 :  Missing value(s) after .word!"),
       .status = 255,
       .image = {}},
      {.name = "hword overflow is found in pass 3",
       .files = {{"main.asm", ".hword 1, 65536\n"}},
       .out = pass3_fails("Error! Overflow at line 1!"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "word of a label further down",
       .files = {{"main.asm", ".word later, -1\nnop\nlater:\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 0C FF FF FF FF 00 00 00 00"},
      {.name = "string among word values stops pass 2",
       .files = {{"main.asm", "nop\n.word 1, \"AB\"\n"}},
       .out = pass2_fails("Illegal Parameter in line 2!"),
       .status = 255,
       .image = {}},
      {.name = "string among hword values stops pass 2",
       .files = {{"main.asm", ".hword \"A\"\n"}},
       .out = pass2_fails("Illegal Parameter in line 1!"),
       .status = 255,
       .image = {}},
      {.name = "org renames addresses without writing",
       .files = {{"main.asm", ".word 1, 2\n.org $100\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 01 00 00 00 02 00 00 01 00"},
      {.name = "org as the last line",
       .files = {{"main.asm", ".byte 7\n.org 4"}},
       .out = e2e::clean_run(),
       .image = "07"},
      {.name = "org beyond 31 bits",
       .files = {{"main.asm", ".org $80000000\n"}},
       .out = pass2_fails("Error in line 1 : Invalid parameter!"),
       .status = 255,
       .image = {}},
      {.name = "org with two values",
       .files = {{"main.asm", ".org 1 2\n"}},
       .out = pass2_fails("Error in line 1 : Too many parameters!"),
       .status = 255,
       .image = {}},
      {.name = "org without value",
       .files = {{"main.asm", "\n.org ; where\n"}},
       .out = pass2_fails("Error in line 2 : Parameter missing after .org!"),
       .status = 255,
       .image = {}},
      {.name = "align4 after an odd org",
       .files = {{"main.asm", ".org 5\n.align4\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 00 00 00 08"},
      {.name = "block",
       .files = {{"main.asm", ".block 3 $AA\n.block 0 1\n.byte 1\n"}},
       .out = e2e::clean_run(),
       .image = "AA AA AA 01"},
      {.name = "block fill of 256",
       .files = {{"main.asm", ".block 2 256\n"}},
       .out = pass2_fails("Error in line 1 : Invalid Parameter2!"),
       .status = 255,
       .image = {}},
      {.name = "block count beyond 65535",
       .files = {{"main.asm", ".block 65536 0\n"}},
       .out = pass2_fails("Error in line 1 : Invalid Parameter1!"),
       .status = 255,
       .image = {}},
      {.name = "block without fill",
       .files = {{"main.asm", "nop\n.block 4\n"}},
       .out = pass2_fails("Error in line 2 :  Missing value(s) after .block!"),
       .status = 255,
       .image = {}},
      {.name = "wantsize fills to the size",
       .files = {{"main.asm", ".block 10 1\n.wantsize 16\n.wantsize 8\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "01 01 01 01 01 01 01 01 01 01 00 00 00 00 00 00 00 00 00 10"},
      {.name = "wantsize counts the header",
       .files = {{"main.asm", ".v64header\n.block 10 1\n.wantsize 80\n"}},
       .out = HEADED,
       .image = header_hex() + " 01 01 01 01 01 01 01 01 01 01 00 00 00 00 00 00"},
      {.name = "wantsize measures bytes, not addresses",
       .files = {{"main.asm", ".org $1000\n.byte 1\n.wantsize 4\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "01 00 00 00 00 00 10 04"},
      {.name = "wantsize without value",
       .files = {{"main.asm", ".wantsize\n"}},
       .out = pass2_fails("Error in line 1 :  Missing value(s) after .wantsize!"),
       .status = 255,
       .image = {}},
      {.name = "wantsize that is no number",
       .files = {{"main.asm", ".wantsize big\n"}},
       .out = pass2_fails("Error in line 1 : Invalid Parameter1!"),
       .status = 255,
       .image = {}},
      {.name = "file bytes are counted in pass 2 and written in pass 3",
       .files = {{"main.asm", ".file data.bin\n.align4\nhere: .word here\n"},
                 {"data.bin", std::string("\x01\x00\xFF", 3)}},
       .out = e2e::clean_run(),
       .image = "01 00 FF 00 00 00 00 04"},
      {.name = "file byte-swapped with a quoted name",
       .files = {{"main.asm", ".changebytes\n.file \"my data.bin\"\n"},
                 {"my data.bin", std::string("\x00\x0A\x1A\x00", 4)}},
       .out = e2e::clean_run(),
       .image = "0A 00 00 1A"},
      {.name = "missing file stops pass 2",
       .files = {{"main.asm", "nop\n.file none.bin\n"}},
       .out = pass2_fails("Unable to open file >none.bin<!"),
       .status = 255,
       .image = {}},
      {.name = "file with a second name",
       .files = {{"main.asm", ".file data.bin none.bin\n"}, {"data.bin", "x"}},
       .out = pass2_fails("Error in line 1 : Too many parameters!"),
       .status = 255,
       .image = {}},
      {.name = "file without name",
       .files = {{"main.asm", ".file\n"}},
       .out = pass2_fails("Error in line 1 :  Missing FILENAME after .file!"),
       .status = 255,
       .image = {}},
  };
}

std::vector<Case> header_cases() {
  const std::string ids = std::string("N") + "QZ" + "E";
  const std::string fields =
      ".romname \"MY GAME\"\n.romid QZ\n.manufacturer N\n.romcountry E\n";
  return {
      {.name = "header directives without header warn and the image is the body",
       .files = {{"main.asm", fields + ".byte 1\n"}},
       .out =
           PASS3 +
           "\nmain.asm: Warning: .romname without header declaration in line 1! No Header written!"
           "\nmain.asm: Warning: .romid without header declaration in line 2! No Header written!"
           "\nmain.asm: Warning: .manufacturer without header declaration in line 3! No Header "
           "written!"
           "\nmain.asm: Warning: .romcountry without header declaration in line 4! No Header "
           "written!"
           "ok!",
       .image = "01 00 00 00"},
      {.name = "header big-endian",
       .files = {{"main.asm", fields + ".v64header\n.word $12345678\n"}},
       .out = HEADED,
       .image = header_hex("MY GAME", ids) + " 12 34 56 78"},
      {.name = "header byte-swapped",
       .files = {{"main.asm", ".v64header\n" + fields + ".changebytes\n.byte 1,2,3,4\n"}},
       .out = HEADED,
       .image = header_hex("MY GAME", ids, true) + " 02 01 04 03"},
      {.name = "header follows the order at the end",
       .files = {{"main.asm", ".v64header\n.changebytes\n.byte 1,2,3,4\n.nochangebytes\n"}},
       .out = HEADED,
       .image = header_hex() + " 02 01 04 03"},
      {.name = "name of twenty and a short id",
       .files = {{"main.asm", ".v64header\n.romname ABCDEFGHIJKLMNOPQRST\n.romid A"}},
       .out = HEADED,
       .image = header_hex("ABCDEFGHIJKLMNOPQRST", std::string("\0A\0\0", 4))},
      {.name = "name of twenty-one",
       .files = {{"main.asm", ".v64header\n.romname ABCDEFGHIJKLMNOPQRSTU\n"}},
       .out = pass3_fails("RomName too long in line 2!"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "manufacturer of two",
       .files = {{"main.asm", ".v64header\n.manufacturer NX\n"}},
       .out = pass3_fails("Manufacturer ID too long in line 2!"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "name missing",
       .files = {{"main.asm", ".v64header\n\n.romname\n"}},
       .out = pass3_fails("Invalid RomName in line 3!"),
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "two names",
       .files = {{"main.asm", ".v64header\n.romname \"A\" \"B\"\n"}},
       .out = pass3_fails("Error in line 2 : Too much parameters!"),
       .status = 255,
       .image = {},
       .body_left = true},
  };
}

// Adds nothing to the base class; a separate fixture per list gives each group its own suite name
// for filtering.
class Order : public testing::TestWithParam<Case> {};
TEST_P(Order, Assemble) { e2e::check_case(GetParam()); }
// The lambda turns the case name into the test name. googletest refuses duplicate names within one
// instantiation, so a new case needs a name that stays distinct after case_name.
INSTANTIATE_TEST_SUITE_P(Cases, Order, testing::ValuesIn(order_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

class Directives : public testing::TestWithParam<Case> {};
TEST_P(Directives, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, Directives, testing::ValuesIn(directive_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

class Header : public testing::TestWithParam<Case> {};
TEST_P(Header, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, Header, testing::ValuesIn(header_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// On Linux /dev/full opens normally but fails writes for lack of space, so the failure comes after
// all passes have succeeded. A one-byte source may not show the error until buffered data is
// flushed, whereas the third source makes a body of 65535 + 9 = 65544 bytes.
TEST(ImageFile, FullDeviceAbortsTheBuild) {
  for (const char* source : {".byte 1\n", ".v64header\n.byte 1\n", ".block 65535 1\n.block 9 2\n"}) {
    SCOPED_TRACE(source);
    // A new directory per source keeps leftovers of one round out of the listing checked in the
    // next.
    e2e::TempDir dir;
    dir.write("main.asm", source);
    auto run = e2e::run_quillon(dir, {"main.asm", "/dev/full"});
    // The header line is printed even though the write then fails, so only the source with
    // .v64header expects it.
    const std::string building =
        std::string(source).find(".v64header") != std::string::npos ? "\nBuilding Header......ok!"
                                                                      : "";
    EXPECT_EQ(run.out, e2e::clean_run("main.asm", "/dev/full") + building +
                           "\nWrite Error!\nBuild Aborted!\n");
    EXPECT_EQ(run.status, 255);
    // The whole listing is compared, so a body file left behind would fail here as well.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"});
  }
}

// Here the image cannot even be opened, because its parent directory does not exist. The full text
// of the three passes still comes first, and "Build Aborted!" follows without "Write Error!",
// unlike the full device.
TEST(ImageFile, UncreatableImageAbortsTheBuild) {
  e2e::TempDir dir;
  dir.write("main.asm", ".byte 1\n");
  auto run = e2e::run_quillon(dir, {"main.asm", "no/such/dir/rom.v64"});
  EXPECT_EQ(run.out, e2e::clean_run("main.asm", "no/such/dir/rom.v64") + "\nBuild Aborted!\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"});
}

// Fills that begin with a byte held back must come out right at a size where slow byte-by-byte
// work would show.
TEST(ImageFile, LargeFillsAreQuick) {
  e2e::TempDir dir;
  std::string source = ".changebytes\n.byte 1\n";
  // One .block takes at most 65535 bytes, hence the repetition. The odd count also makes
  // successive blocks end alternately with and without a held byte.
  for (int i = 0; i < 200; ++i) source += ".block 65535 $5A\n";
  source += ".wantsize $2000000\n";
  dir.write("main.asm", source);
  auto run = e2e::run_quillon(dir, {"main.asm"}, 20);
  EXPECT_EQ(run.out, e2e::clean_run());
  EXPECT_EQ(run.status, 0);
  const std::string image = dir.read("rom.v64");
  // An assertion, not an expectation: the indexing below would run past the end of a shorter
  // image.
  ASSERT_EQ(image.size(), 0x2000000u);
  EXPECT_EQ(e2e::hex(image.substr(0, 4)), "5A 01 5A 5A");
  // The source puts 1 at address 0, $5A at 1 to 13107000 and zeros from 13107001. The swap moves
  // the zero at 13107001 down to index 13107000, which in kept order would hold the last $5A.
  EXPECT_EQ(image[200 * 65535], '\0');
  EXPECT_EQ(image.back(), '\0');
}

}  // namespace
