// Options are taken out of the command line wherever they stand; the other
// words stay in their order.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// One command line and what parsing it must give. The members from checksum on have defaults, so a
// row names them only as far as the last one that differs. Where ok is false, the expected words
// and values in the row are not compared.
struct OptionCase {
  std::vector<const char*> words;
  std::vector<std::string> arguments;
  std::string symbols, listing;
  bool checksum = false;
  bool ok = true;
  std::vector<std::string> include_dirs = {};
  bool extended = false;
  std::string depfile = "";
};

TEST(Options, TakenOutWhereverTheyStand) {
  // The words hold no program name; parsing starts at the first of them. The rows fix what a
  // repeated option does: the last --symbols or --depfile wins ("one" then "two" gives "two"),
  // while --include-dir gathers each value in order, duplicates included. A word that begins with
  // two dashes does not serve as a value, so "--listing --help" fails.
  const OptionCase cases[] = {
      {{"a.asm", "b.v64"}, {"a.asm", "b.v64"}, "", "", false},
      {{"a.asm", "--checksum", "b.v64"}, {"a.asm", "b.v64"}, "", "", true},
      {{"--listing", "l.txt", "a.asm", "--symbols", "s.txt", "b.v64"},
       {"a.asm", "b.v64"}, "s.txt", "l.txt", false},
      {{"--symbols", "one", "a.asm", "--symbols", "two"}, {"a.asm"}, "two", "", false},
      {{"a.asm", "--symbols"}, {"a.asm"}, "", "", false, false},
      {{"--listing", "--help"}, {}, "", "", false, false},
      {{"a.asm", "--checksums"}, {"a.asm"}, "", "", false, false},
      {{"-", "--"}, {"-"}, "", "", false, false},
      {{"--include-dir", "inc", "a.asm", "--include-dir", "lib/", "--include-dir", "inc"},
       {"a.asm"}, "", "", false, true, {"inc", "lib/", "inc"}},
      {{"a.asm", "--include-dir"}, {"a.asm"}, "", "", false, false},
      {{"--include-dir", "--checksum", "a.asm"}, {"a.asm"}, "", "", true, false},
      {{"a.asm", "--extended", "b.v64"}, {"a.asm", "b.v64"}, "", "", false, true, {}, true},
      {{"--extended=1", "a.asm"}, {"a.asm"}, "", "", false, false},
      {{"--depfile", "a.d", "a.asm", "--depfile", "b.d"}, {"a.asm"}, "", "", false, true, {}, false, "b.d"},
      {{"a.asm", "--depfile", "--extended"}, {"a.asm"}, "", "", false, false},
  };
  for (const OptionCase& c : cases) {
    std::string shown;
    for (const char* w : c.words) shown += std::string(w) + " ";
    Options options;
    std::string error;
    const bool ok = parse_options(static_cast<int>(c.words.size()), c.words.data(), options, error);
    EXPECT_EQ(ok, c.ok) << shown;
    // An error text is there exactly when parsing fails.
    EXPECT_EQ(error.empty(), c.ok) << shown;
    // After a failure the options are left unchecked, so nothing here fixes what a failed parse
    // stores in them.
    if (!ok) continue;
    EXPECT_EQ(std::vector<std::string>(options.arguments.begin(), options.arguments.end()), c.arguments)
        << shown;
    EXPECT_EQ(options.symbols_path, c.symbols) << shown;
    EXPECT_EQ(options.listing_path, c.listing) << shown;
    EXPECT_EQ(options.checksum, c.checksum) << shown;
    EXPECT_EQ(options.include_dirs, c.include_dirs) << shown;
    EXPECT_EQ(options.extended, c.extended) << shown;
    EXPECT_EQ(options.depfile_path, c.depfile) << shown;
  }
}

// Every option that --help shows is one the parser takes, with the value
// word that --help names after it, and only those: a value word that --help
// names is required.
TEST(Options, HelpShowsWhatTheParserTakes) {
  TestState t;
  print_help(t.s);
  std::istringstream help(t.out());
  int shown = 0;
  for (std::string line; std::getline(help, line);) {
    // Only a line with exactly two blanks before the dashes starts an option; the deeper indented
    // lines of help text are passed over.
    if (line.rfind("  --", 0) != 0) continue;
    std::istringstream words(line);
    std::string spelling, value;
    words >> spelling >> value;
    // A second word made only of capitals and "=" counts as a value, as FILE does; "show" after
    // --help does not. A description must therefore not open with a word all in capitals.
    const bool takes_value = !value.empty() && value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ=") == std::string::npos;
    SCOPED_TRACE(line);
    ++shown;
    // An option with a value takes "x.txt" and leaves one argument; a plain one leaves both words.
    std::vector<const char*> with_value = {spelling.c_str(), "x.txt", "a.asm"};
    Options options;
    std::string error;
    EXPECT_TRUE(parse_options(3, with_value.data(), options, error)) << error;
    EXPECT_EQ(options.arguments.size(), takes_value ? 1u : 2u);
    // With nothing after it, an option that requires a value must fail, and a plain one must pass.
    std::vector<const char*> alone = {spelling.c_str()};
    Options bare;
    EXPECT_EQ(parse_options(1, alone.data(), bare, error), !takes_value);
    if (takes_value) {
      EXPECT_NE(error.find("needs a"), std::string::npos) << error;
    }
  }
  // Without this, help text in which no line matched would pass with nothing tested.
  EXPECT_GT(shown, 0);
  // The help of an option starts in column 18, on a line of its own below a
  // spelling too long to leave two blanks before it.
  EXPECT_NE(t.out().find("\n  --symbols FILE  write every label"), std::string::npos);
  // "  --symbols FILE" is 16 characters and just fits with its two blanks; "  --include-dir DIR"
  // is 19, so its help moves down.
  EXPECT_NE(t.out().find("\n  --include-dir DIR\n                  look in DIR"), std::string::npos);
  EXPECT_NE(t.out().find("\n  --help          show this text\n"), std::string::npos);
}

}  // namespace
