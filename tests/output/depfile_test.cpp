// The dependency file's text: names escaped as Make reads them, the rule for
// the image and an empty rule for each prerequisite.
#include "output/depfile.h"

#include <gtest/gtest.h>

namespace {

TEST(MakeEscaped, EscapesWhatMakeWouldReadOtherwise) {
  const struct {
    std::string name;
    std::string escaped;
  } cases[] = {
      {"main.asm", "main.asm"},
      {"", ""},
      {"my game.asm", "my\\ game.asm"},
      {"tab\there", "tab\\\there"},
      {"price$5", "price$$5"},
      {"$$", "$$$$"},
      {"no#1.inc", "no\\#1.inc"},
      {"C:/src/a.inc", "C\\:/src/a.inc"},
      {"a b:$#", "a\\ b\\:$$\\#"},
      {"dir/sub-dir/x_y.bin", "dir/sub-dir/x_y.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(make_escaped(c.name), c.escaped) << c.name;
}

TEST(DepfileText, RuleThenAnEmptyRuleForEachPrerequisite) {
  const std::vector<InputFile> inputs = {
      {.path = "main.asm"}, {.path = "inc/my table.inc"}, {.path = "data$.bin"}};
  EXPECT_EQ(depfile_text("out:rom.z64", inputs),
            "out\\:rom.z64: main.asm inc/my\\ table.inc data$$.bin\n"
            "main.asm:\n"
            "inc/my\\ table.inc:\n"
            "data$$.bin:\n");
  EXPECT_EQ(depfile_text("rom.v64", {}), "rom.v64:\n");
}

}  // namespace
