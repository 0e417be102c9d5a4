// The symbol file and the listing of a GNU-syntax run: every symbol with its
// final value, every source line with the final address and the bytes its
// statements placed, and the failures of those outputs as quillon's syntax
// has them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/gnu_build.h"
#include "e2e/harness.h"

namespace {

using namespace e2e;

// Options that select GNU syntax; gnu_args puts them ahead of a test's own arguments.
const std::vector<std::string> GNU = {"--syntax", "gnu"};

// Starts from a copy of GNU, so the shared constant stays as it is, and appends the test's
// arguments in the order given.
std::vector<std::string> gnu_args(std::vector<std::string> more) {
  std::vector<std::string> args = GNU;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Two sections, an include, a macro instruction of two words, the gaps of
// .org and .align, constants and a label of each kind.
const char* const MAIN =
    "\t.set noreorder\n"
    "COUNT = 3\n"
    "start:\tli $t0, 0x12345678\n"
    "\t.include \"inc.s\"\n"
    "\t.org 0x14\n"
    "\t.align 3\n"
    ".Lloop:\tj start\n"
    "\tnop\n"
    "\t.data\n"
    "table:\t.byte 1\n"
    "\t.word table\n";
// The comment line gives a listing row with no address, and the use of COUNT shows that an
// included file sees a constant set before the include.
const char* const INC =
    "# one line of code\n"
    "inner:\taddiu $t1, $t1, COUNT\n";

// The listing test and the second half of the symbol test both lay this program, so a change to
// MAIN or INC has to be carried into the expected text of both.
void lay_program(const TempDir& dir) {
  dir.write("main.s", MAIN);
  dir.write("inc.s", INC);
}

// The li takes two words, so inc.s starts at 80000408 and its one instruction ends at 8000040C.
// The .org counts from the start of the section: 80000400 + 0x14 is 80000414, a gap of 8 zero
// bytes. The .align 3 then fills 4 bytes to reach the multiple of 8 at 80000418. The j word holds
// 0x80000400 / 4 in its low 26 bits, which is 0x100. The .word in the data section begins at
// 80000421, so its row shows three padding bytes before the value 80000420.
TEST(GnuListing, EveryLineWithItsFileFinalAddressAndBytes) {
  TempDir dir;
  lay_program(dir);
  const RunResult r = run_quillon(dir, gnu_args({"main.s", "out.bin", "--listing", "l.lst"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("l.lst"),
            "main.s:1   80000400                     \t.set noreorder\n"
            "main.s:2   80000400                     COUNT = 3\n"
            "main.s:3   80000400  3C081234 35085678  start:\tli $t0, 0x12345678\n"
            "main.s:4   80000408                     \t.include \"inc.s\"\n"
            "inc.s:1                                 # one line of code\n"
            "inc.s:2    80000408  25290003           inner:\taddiu $t1, $t1, COUNT\n"
            "main.s:5   8000040C  00000000 00000000  \t.org 0x14\n"
            "main.s:6   80000414  00000000           \t.align 3\n"
            "main.s:7   80000418  08000100           .Lloop:\tj start\n"
            "main.s:8   8000041C  00000000           \tnop\n"
            "main.s:9   80000420                     \t.data\n"
            "main.s:10  80000420  01                 table:\t.byte 1\n"
            "main.s:11  80000421  00000080 000420    \t.word table\n");
  // Listing changes no byte of the image.
  const RunResult plain = run_quillon(dir, gnu_args({"main.s", "plain.bin"}));
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  // Compared as hex text, so that a mismatch prints readably.
  EXPECT_EQ(hex(dir.read("out.bin")), hex(dir.read("plain.bin")));
  // Both runs worked in this directory, so these checks cover the run with a listing and the one
  // without.
  EXPECT_FALSE(dir.exists("~0.tmp"));
  EXPECT_FALSE(dir.exists("~1.tmp"));
}

// One row of the listing table: the files to lay down, the exact text expected in l.lst, and
// further options. The run names main.s as its source, so each row must supply a file of that
// name.
struct ListingCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // main.s first
  std::string listing;
  std::vector<std::string> more = {};                      // options besides
};

// googletest finds this by overload and prints a case by its name; without it a failure would dump
// the bytes of the struct.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class GnuListingRows : public testing::TestWithParam<ListingCase> {};

// Writes the files of the case, runs main.s with a listing, and compares the whole listing, column
// padding and line ends included.
TEST_P(GnuListingRows, AreAsWritten) {
  const ListingCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  std::vector<std::string> args = gnu_args({"main.s", "out.bin", "--listing", "l.lst"});
  // Added after the source and the output, so a row can give an option with its value, as the
  // --origin row does.
  args.insert(args.end(), c.more.begin(), c.more.end());
  const RunResult r = run_quillon(dir, args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("l.lst"), c.listing);
}

// The address on a row is where its line starts, before any padding: .half 6 at 80000401 shows
// 000006, one zero byte and then the value. A line that switches sections shows where the section
// being left had got to. Sections are placed as text, .rodata, data, bss, each from a multiple of
// 16, whatever their order in the source: 4 bytes of text end at 80000404, so .rodata starts at
// 80000410, data at 80000420 and bss at 80000430. The first column is as wide as the longest file
// and line number, and blank lines carry no trailing spaces.
const ListingCase LISTING_CASES[] = {
    {"statements_after_an_include_on_its_line_are_listed_again",
     {{"main.s", "\t.byte 1; .include \"a.s\"; .byte 2 # two\n\t.byte 3\n"}, {"a.s", "\t.byte 9\n"}},
     "main.s:1  80000400  01                 \t.byte 1; .include \"a.s\"; .byte 2 # two\n"
     "a.s:1     80000401  09                 \t.byte 9\n"
     "main.s:1  80000402  02                 .byte 2 # two\n"
     "main.s:2  80000403  03                 \t.byte 3\n"},
    {"nested_and_repeated_includes_and_an_include_of_comments_only",
     {{"main.s", ".include \"a.s\"\n.include \"c.s\"\n.include \"a.s\"\n"},
      {"a.s", ".byte 1\n.include \"b.s\"\n"},
      {"b.s", ".byte 2\n"},
      {"c.s", "# nothing\n\n"}},
     "main.s:1   80000400                     .include \"a.s\"\n"
     "a.s:1      80000400  01                 .byte 1\n"
     "a.s:2      80000401                     .include \"b.s\"\n"
     "b.s:1      80000401  02                 .byte 2\n"
     "main.s:2   80000402                     .include \"c.s\"\n"
     "c.s:1                                   # nothing\n"
     "c.s:2\n"
     "main.s:3   80000402                     .include \"a.s\"\n"
     "a.s:1      80000402  01                 .byte 1\n"
     "a.s:2      80000403                     .include \"b.s\"\n"
     "b.s:1      80000403  02                 .byte 2\n"},
    {"blank_lines_carriage_returns_and_a_last_line_without_a_line_feed",
     {{"main.s", "\r\n  \n/* a\ncomment */ .byte 5\r\n\t.half 6"}},
     "main.s:1\n"
     "main.s:2\n"
     "main.s:3                               /* a\n"
     "main.s:4  80000400  05                 comment */ .byte 5\n"
     "main.s:5  80000401  000006             \t.half 6\n"},
    {"long_data_shows_eight_bytes_and_the_count",
     {{"main.s", "\t.space 3, 0xAA\n\t.fill 3, 4, 0x01020304\n\t.ascii \"abcdefghij\"\n"}},
     "main.s:1  80000400  AAAAAA             \t.space 3, 0xAA\n"
     "main.s:2  80000403  01020304 01020304 ... 12 bytes  \t.fill 3, 4, 0x01020304\n"
     "main.s:3  8000040F  61626364 65666768 ... 10 bytes  \t.ascii \"abcdefghij\"\n"},
    {"sections_show_their_final_addresses_and_bss_its_zeros",
     {{"main.s",
       "\t.data\nd:\t.word 7\n\t.text\n\tnop\n\t.section .rodata\n\t.byte 2\n\t.bss\n"
       "\t.space 2\n"}},
     "main.s:1  80000400                     \t.data\n"
     "main.s:2  80000420  00000007           d:\t.word 7\n"
     "main.s:3  80000424                     \t.text\n"
     "main.s:4  80000400  00000000           \tnop\n"
     "main.s:5  80000404                     \t.section .rodata\n"
     "main.s:6  80000410  02                 \t.byte 2\n"
     "main.s:7  80000411                     \t.bss\n"
     "main.s:8  80000430  0000               \t.space 2\n"},
    {"an_origin_moves_every_address",
     {{"main.s", "\tnop\n"}},
     "main.s:1  A4000040  00000000           \tnop\n",
     {"--origin", "0xA4000040"}},
};

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GnuListingRows, testing::ValuesIn(LISTING_CASES),
                         [](const auto& info) { return info.param.name; });

// Rows are sorted by value as unsigned 32-bit numbers, which puts NEGATIVE last as FFFFFFFF, and
// BIG keeps its low 32 bits, 23456789. The two nops end at 80000408, so data starts at 80000410;
// table is there and after, defined before table is known, comes to 80000414.
TEST(GnuSymbols, EverySymbolWithItsFinalValue) {
  TempDir dir;
  lay_program(dir);
  dir.write("more.s",
            "\t.text\n"
            "\t.set noreorder\n"
            "first:\tnop\n"
            "1:\tnop\n"
            "\t.set moved, 1\n"
            "after = table + 4\n"
            "\t.equ SAME, 0x80000400\n"
            "ALSO_FIVE = 5\n"
            "\t.equiv BIG, 0x123456789\n"
            "NEGATIVE = -1\n"
            "\t.data\n"
            "table:\t.word 1b\n"
            "\t.set moved, 7\n");
  // DEF and ALSO_FIVE share the value 5; the one from the command line is expected first.
  const RunResult r = run_quillon(
      dir, gnu_args({"--define", "DEF=5", "more.s", "out.bin", "--symbols", "s.sym"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A label before a constant of its value; a constant of an address has
  // its section's; .set keeps the first place and the last value; the
  // numbered label is GNU's own.
  EXPECT_EQ(dir.read("s.sym"),
            "00000005 DEF\n"
            "00000005 ALSO_FIVE\n"
            "00000007 moved\n"
            "23456789 BIG\n"
            "80000400 first\n"
            "80000400 SAME\n"
            "80000410 table\n"
            "80000414 after\n"
            "FFFFFFFF NEGATIVE\n");

  // The program of the listing: labels of both sections, of an include, a
  // .L name, a constant.
  const RunResult program = run_quillon(dir, gnu_args({"main.s", "p.bin", "--symbols", "p.sym"}));
  ASSERT_EQ(program.status, 0) << program.out << program.err;
  // The label inside inc.s and the .Lloop name are listed like other labels, although GNU's object
  // would drop the .L name.
  EXPECT_EQ(dir.read("p.sym"),
            "00000003 COUNT\n"
            "80000400 start\n"
            "80000408 inner\n"
            "80000418 .Lloop\n"
            "80000420 table\n");
}

TEST(GnuSymbols, ASourceThatDefinesNothingWritesAnEmptyFile) {
  TempDir dir;
  dir.write("main.s", "\tnop\n");
  const RunResult r = run_quillon(dir, gnu_args({"main.s", "out.bin", "--symbols", "s.sym"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Checked apart from the content, so that an empty file is told from one that was never written.
  EXPECT_TRUE(dir.exists("s.sym"));
  EXPECT_EQ(dir.read("s.sym"), "");
}

// gnu_symbols also needs nm, so it is looked up as well; the shell's command -v gives status 0
// when it is found.
bool have_gnu() {
  return gnu_tools_present(true) && std::system("command -v mips-linux-gnu-nm >/dev/null 2>&1") == 0;
}

// The symbols GNU's linked object holds (nm), by name: the low 32 bits of
// each value. GNU keeps neither the .L names nor the numbered labels.
std::map<std::string, std::string> gnu_symbols(const TempDir& dir) {
  const std::string cd = "cd '" + dir.path() + "' && ";
  // The link places text at 0x80000400, the address quillon's outputs start from in these tests,
  // so the values can be compared directly. The steps are joined with &&, so a failure in one of
  // them gives a nonzero status.
  const std::string cmd = cd + GNU_AS + " -o p.o main.s 2>/dev/null && "
      "mips-linux-gnu-ld -T '" + gnu_section_script() + "' -Ttext=0x80000400 -o p.elf p.o && "
      "mips-linux-gnu-nm p.elf > nm.txt && rm -f p.o p.elf";
  std::map<std::string, std::string> symbols;
  // An empty map tells the caller that GNU's tools failed; the caller must check for it.
  if (std::system(cmd.c_str()) != 0) return symbols;
  std::istringstream lines(dir.read("nm.txt"));
  std::string value, kind, name;
  // Reads three fields to a symbol. nm leaves out the value of an undefined symbol, which would
  // shift the fields, so the source must define what it uses.
  while (lines >> value >> kind >> name) {
    // nm may print 16 digits for a sign-extended address: ffffffff80000400 becomes 80000400, while
    // an 8-digit value is kept whole.
    std::string low = value.substr(value.size() > 8 ? value.size() - 8 : 0);
    // nm writes hex digits in lower case and quillon's symbol file in upper case, and the two are
    // compared as strings. The cast to unsigned char is there because toupper is undefined for
    // negative values.
    for (char& ch : low) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    symbols[name] = low;
  }
  return symbols;
}

// Every symbol of GNU's linked object has the value quillon's symbol file
// gives it, for a source of several sections and alignments.
TEST(GnuSymbols, ValuesAreThoseOfGnusLinkedObject) {
  if (!have_gnu()) GTEST_SKIP() << "no GNU binutils for MIPS";
  TempDir dir;
  dir.write("main.s",
            "\t.set noreorder\n"
            "a:\t.byte 1\n"
            "b:\t.word 2\n"
            "\t.align 4\n"
            "c:\tla $t0, d\n"
            "\t.section .rodata\n"
            "r:\t.half 3\n"
            "\t.data\n"
            "\t.byte 4\n"
            "d:\t.dword 5\n"
            "e = d + 8\n"
            "\t.section .other,\"aw\"\n"
            "o:\t.byte 6\n"
            "\t.bss\n"
            "\t.space 5\n"
            "z:\t.space 4\n");
  // Reads main.s from the directory, so it has to come after the write above.
  const std::map<std::string, std::string> expected = gnu_symbols(dir);
  // With an empty map the loop below would compare nothing and the test would pass.
  ASSERT_FALSE(expected.empty()) << "GNU refused the source";
  const RunResult r = run_quillon(dir, gnu_args({"main.s", "out.bin", "--symbols", "s.sym"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, std::string> ours;
  std::istringstream lines(dir.read("s.sym"));
  std::string value, name;
  while (lines >> value >> name) ours[name] = value;
  // Goes through GNU's symbols, so a name that quillon alone writes is not noticed here but by the
  // count at the end.
  for (const auto& [symbol, address] : expected) {
    // ld's own names (_gp and the like) are not the source's.
    if (symbol.empty() || symbol[0] == '_') continue;
    // A name missing from quillon's file is inserted here with an empty value, which matches no
    // address, so the comparison fails.
    EXPECT_EQ(ours[symbol], address) << symbol;
  }
  // The source defines eight names: a, b, c, r, d, e, o and z.
  EXPECT_EQ(ours.size(), 8u) << dir.read("s.sym");
}

// The outputs fail as in quillon's syntax: the run stops with the message
// and takes back every output it made.
//
// A run of main.s that fails after both passes: the heading, the lines that
// name the outputs (`outputs`), then the message.
Case output_failure(std::string name, const std::string& outputs, const std::string& message,
                    std::vector<std::string> args) {
  // The source itself assembles, so the failure comes from the outputs, after the line for the
  // passes. `outputs` begins each of its lines with a line feed and ends without one, because the
  // text that follows supplies it.
  return {.name = std::move(name),
          .files = {{"main.s", "x:\tnop\n"}},
          .out = heading("main.s") + outputs + "\nPass1+2 ok!\n" + message + "\nBuild Aborted!\n",
          .status = 255,
          .image = {},
          .args = gnu_args(std::move(args))};
}

// A missing directory fails when the file is opened. /dev/full opens but refuses what is written
// to it, hence the different message. The last case names main.s both as listing and as source.
std::vector<Case> failure_cases() {
  return {
      output_failure("symbol file in a missing directory", "\nSymbol File:     no/dir/s.txt",
                     "Could not open >no/dir/s.txt< for writing!",
                     {"main.s", "--symbols", "no/dir/s.txt"}),
      output_failure("listing in a missing directory", "\nListing File:    no/dir/l.txt",
                     "Could not open >no/dir/l.txt< for writing!",
                     {"--listing", "no/dir/l.txt", "main.s"}),
      output_failure("listing on a full device after a symbol file",
                     "\nSymbol File:     s.txt\nListing File:    /dev/full", "Write Error!",
                     {"--symbols", "s.txt", "--listing", "/dev/full", "main.s"}),
      output_failure("symbol file on a full device", "\nSymbol File:     /dev/full", "Write Error!",
                     {"--symbols", "/dev/full", "main.s"}),
      output_failure("listing over the source", "\nListing File:    main.s",
                     "Output file >main.s< is also an input of this run!",
                     {"--listing", "main.s", "main.s"}),
  };
}

class GnuOutputFailures : public testing::TestWithParam<Case> {};

TEST_P(GnuOutputFailures, Runs) { check_case(GetParam()); }

// These names hold spaces, which a googletest name cannot, so they go through case_name instead of
// standing as they are like those of the listing cases.
INSTANTIATE_TEST_SUITE_P(Cases, GnuOutputFailures, testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return case_name(info.param); });

// The symbol file that the failing listing follows is taken back with the
// image; a failed source writes neither.
TEST(GnuOutputFailures, LeaveNoOutputBehind) {
  TempDir dir;
  dir.write("main.s", "x:\tnop\n");
  // s.txt can be written, but the directory no does not exist, so the run fails at the listing
  // with the symbol file already made.
  RunResult r = run_quillon(dir, gnu_args({"main.s", "--symbols", "s.txt", "--listing", "no/l.txt"}));
  EXPECT_EQ(r.status, 255);
  // Just the source is left: neither the image nor s.txt remains.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.s"});
  // nopp is no instruction, so this run fails in the source itself and not at an output.
  dir.write("bad.s", "x:\tnop\n\tnopp\n");
  r = run_quillon(dir, gnu_args({"bad.s", "--symbols", "s.txt", "--listing", "l.txt"}));
  EXPECT_EQ(r.status, 255);
  // main.s is still there from the first run, so two sources are expected and no output.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.s", "main.s"}));
}

}  // namespace
