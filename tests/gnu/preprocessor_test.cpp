// The pieces around the C preprocessor: the argument vector it is started
// with, the files its line markers say it read, and the source's name put
// back into its markers.
#include "gnu/preprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnu/line_marker.h"

namespace {

using Words = std::vector<std::string>;

TEST(CppWords, EachValueIsAWordOfItsOwn) {
  EXPECT_EQ(gnu::cpp_words("a.S", {"X=1", "Y", "-Z=2"}, {"inc", "", "-I"}),
            (Words{"cpp", "-x", "assembler-with-cpp", "-D", "X=1", "-D", "Y", "-D", "-Z=2", "-I",
                   "inc", "-I", "", "-I", "-I", "a.S"}));
}

TEST(CppWords, ASourceNamedLikeAnOptionIsAPath) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-x.S", "./-x.S"}, {"-", "./-"}, {"./-x.S", "./-x.S"}, {"dir/-x.S", "dir/-x.S"},
      {"/abs/a.S", "/abs/a.S"}, {"a-b.S", "a-b.S"}};
  for (const auto& [source, word] : cases) {
    EXPECT_EQ(gnu::cpp_words(source, {}, {}).back(), word) << source;
  }
}

TEST(EnteredFiles, AreTheMarkersWithFlagOne) {
  const std::string text =
      "# 0 \"a.S\"\n"
      "# 0 \"<built-in>\"\n"
      "# 0 \"<command-line>\"\n"
      "# 1 \"/usr/include/stdc-predef.h\" 1 3 4\n"
      "# 0 \"<command-line>\" 2\n"
      "# 1 \"a.S\"\n"
      "# 1 \"b.h\" 1\n"
      ".word 1\n"
      "# 1 \"sub/c\\\\d \\\"q\\\".h\" 1\n"
      "# 2 \"b.h\" 2\n"
      "# 1 \"b.h\" 1\n"
      "# 3 \"a.S\" 2\n"
      "# 4 \"fake.h\" 3\n"
      " # 1 \"indented.h\" 1\n"
      "# 1 \"x.h\" 1 junk\n"
      "# 9 \"last.h\" 1";
  EXPECT_EQ(gnu::entered_files(text),
            (Words{"/usr/include/stdc-predef.h", "b.h", "sub/c\\d \"q\".h", "last.h"}));
}

// The names are compared as they read, escapes decoded, and the new name
// is written with its own escapes.
TEST(RenameInMarkers, OnlyTheMarkersNamingTheFileChange) {
  const std::string text =
      "# 0 \"./-\\\"x.S\"\n"
      "\t.ascii \"./-\\\"x.S\"\n"
      "# 1 \"./-\\\"x.Sb\" 1\n"
      "# 7 \"./-\\\"x.S\" 2\n"
      "nop";
  EXPECT_EQ(gnu::rename_in_markers(text, "./-\"x.S", "-\"x\\.S"),
            "# 0 \"-\\\"x\\\\.S\"\n"
            "\t.ascii \"./-\\\"x.S\"\n"
            "# 1 \"./-\\\"x.Sb\" 1\n"
            "# 7 \"-\\\"x\\\\.S\" 2\n"
            "nop");
}

TEST(LineMarker, ReadsTheWholeLine) {
  gnu::LineMarker m;
  const std::string text = "x\n# 12 \"f.S\" 2 1\nnext";
  ASSERT_TRUE(gnu::read_line_marker(text, 2, m));
  EXPECT_EQ(m.line, 12u);
  EXPECT_EQ(m.name, "f.S");
  EXPECT_TRUE(m.entered);
  EXPECT_EQ(text.substr(m.end), "next");
  EXPECT_FALSE(gnu::read_line_marker(text, 0, m));
  EXPECT_FALSE(gnu::read_line_marker("# 3 \"f.S\" 11\n", 0, m) && m.entered);
}

}  // namespace
