// Options are taken out of the command line wherever they stand; the other
// words stay in their order.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line and what parsing it should give. The rows fill the fields by position, so a new
// field belongs at the end, with a default that leaves the shorter rows valid.
struct OptionCase {
  std::vector<const char*> words;
  std::vector<std::string> arguments;
  // A path option given twice keeps its last value: --symbols one, then --symbols two, expects
  // "two".
  std::string symbols, listing;
  bool checksum = false;
  bool ok = true;
  // Unlike the paths above, repeats add up in the order given, duplicates included: inc, lib/, inc
  // stays three entries.
  std::vector<std::string> include_dirs = {};
  bool extended = false;
};

TEST(Options, TakenOutWhereverTheyStand) {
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
  };
  for (const OptionCase& c : cases) {
    std::string shown;
    for (const char* w : c.words) shown += std::string(w) + " ";
    Options options;
    std::string error;
    // The words hold no program name, so the first real argument is at index 0.
    const bool ok = parse_options(static_cast<int>(c.words.size()), c.words.data(), options, error);
    EXPECT_EQ(ok, c.ok) << shown;
    // An error text must be there exactly when parsing fails.
    EXPECT_EQ(error.empty(), c.ok) << shown;
    // After a refused line only the result and the error are compared, so the arguments listed in
    // a failing row, such as a.asm for "a.asm --symbols", are not checked.
    if (!ok) continue;
    EXPECT_EQ(std::vector<std::string>(options.arguments.begin(), options.arguments.end()), c.arguments)
        << shown;
    EXPECT_EQ(options.symbols_path, c.symbols) << shown;
    EXPECT_EQ(options.listing_path, c.listing) << shown;
    EXPECT_EQ(options.checksum, c.checksum) << shown;
    EXPECT_EQ(options.include_dirs, c.include_dirs) << shown;
    EXPECT_EQ(options.extended, c.extended) << shown;
  }
}

}  // namespace
