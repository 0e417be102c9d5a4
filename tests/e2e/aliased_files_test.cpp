// Files that stand for one another. An
// output that names a file the run has read (by any name, through any link)
// is refused before anything is written: the run fails and every input
// stays as it was. So are two outputs that would write one file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

// The inputs of every run below: a source that includes a file and reads a
// raw one, with a header, so that the image is larger than any input.
const std::map<std::string, std::string> INPUTS = {
    {"main.asm", ".v64header\n.include \"a.inc\"\n.file \"d.bin\"\n.byte 0\nnop\n"},
    {"a.inc", ".byte 1\n"},
    {"d.bin", "\x02\x03"},
};

// A run whose named output is also one of its inputs.
struct Clash {
  std::string name;
  std::vector<std::string> args;  // after "main.asm"
  std::string image = "rom.v64";
  std::string names = {};    // the name lines of the extra outputs
  std::string clash = {};    // the output path the run names
  std::string link = {};     // a hard link to main.asm made under this name, if set
  std::string symlink = {};  // a symbolic link to a.inc made under this name, if set
};

std::string refused_run(const Clash& c) {
  return e2e::heading("main.asm", c.image) + c.names +
         "\nPass1 \nInclude File: a.incok!\nPass2 ok!\nPass3 ok!\nOutput file >" + c.clash +
         "< is also an input of this run!\nBuild Aborted!\n";
}

TEST(OutputOverInput, IsRefusedAndEveryInputKept) {
  const Clash cases[] = {
      {.name = "image is the source", .args = {"main.asm"}, .image = "main.asm", .clash = "main.asm"},
      {.name = "image is the include file", .args = {"a.inc"}, .image = "a.inc", .clash = "a.inc"},
      {.name = "image is the .file input", .args = {"d.bin"}, .image = "d.bin", .clash = "d.bin"},
      {.name = "image is the source by another name",
       .args = {"./main.asm"},
       .image = "./main.asm",
       .clash = "./main.asm"},
      {.name = "image is a hard link to the source",
       .args = {"hard.v64"},
       .image = "hard.v64",
       .clash = "hard.v64",
       .link = "hard.v64"},
      {.name = "image is a symbolic link to the include file",
       .args = {"soft.v64"},
       .image = "soft.v64",
       .clash = "soft.v64",
       .symlink = "soft.v64"},
      {.name = "symbol file is the source",
       .args = {"--symbols", "main.asm"},
       .names = "\nSymbol File:     main.asm",
       .clash = "main.asm"},
      {.name = "listing is the include file",
       .args = {"--listing", "a.inc"},
       .names = "\nListing File:    a.inc",
       .clash = "a.inc"},
      {.name = "dependency file is the include file",
       .args = {"--depfile", "a.inc"},
       .names = "\nDepend File:     a.inc",
       .clash = "a.inc"},
      {.name = "the first of several outputs that clash is named",
       .args = {"--listing", "ok.lst", "--depfile", "d.bin", "--symbols", "a.inc"},
       .names = "\nSymbol File:     a.inc\nListing File:    ok.lst\nDepend File:     d.bin",
       .clash = "a.inc"},
  };
  for (const Clash& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    std::vector<std::string> expected_entries;
    for (const auto& [name, bytes] : INPUTS) {
      dir.write(name, bytes);
      expected_entries.push_back(name);
    }
    if (!c.link.empty()) {
      ASSERT_EQ(::link(dir.at("main.asm").c_str(), dir.at(c.link).c_str()), 0);
      expected_entries.push_back(c.link);
    }
    if (!c.symlink.empty()) {
      fs::create_symlink("a.inc", dir.at(c.symlink));
      expected_entries.push_back(c.symlink);
    }
    std::sort(expected_entries.begin(), expected_entries.end());
    std::vector<std::string> args = {"main.asm"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = e2e::run_quillon(dir, args);
    EXPECT_EQ(run.out, refused_run(c));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");
    for (const auto& [name, bytes] : INPUTS) EXPECT_EQ(dir.read(name), bytes) << name;
    // No output and no temporary file is left.
    EXPECT_EQ(dir.entries(), expected_entries);
  }
}

// A file that the run has not read may be written over, even when the
// source names it in a comment.
TEST(OutputOverInput, FileNotReadIsWrittenOver) {
  e2e::TempDir dir;
  dir.write("main.asm", "; .include \"old.v64\"\n.byte 1,2,3,4\n");
  dir.write("old.v64", "old image");
  auto run = e2e::run_quillon(dir, {"main.asm", "old.v64"});
  EXPECT_EQ(run.out, e2e::clean_run("main.asm", "old.v64"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::hex(dir.read("old.v64")), "01 02 03 04");
}

// Two outputs that would write one file, by the same name, another name or
// a link, are refused before anything is written; a device may take several.
TEST(OutputNamedTwice, IsRefusedUnlessADevice) {
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string names;  // the name lines of the run
    std::string twice;  // the path refused, or empty when the run succeeds
    std::vector<std::string> left;  // besides main.asm, keep.v64 and sub
    std::string link = {};          // a hard link to keep.v64 made under this name, if set
  } cases[] = {
      {"symbol file is the image",
       {"--symbols", "rom.v64", "main.asm"},
       e2e::heading("main.asm") + "\nSymbol File:     rom.v64",
       "rom.v64",
       {}},
      {"listing and dependency file by two names",
       {"--listing", "game.out", "--depfile", "./sub/../game.out", "main.asm", "game.z64"},
       e2e::heading("main.asm", "game.z64") +
           "\nListing File:    game.out\nDepend File:     ./sub/../game.out",
       "./sub/../game.out",
       {}},
      {"symbol file is the image named from the current directory",
       {"--symbols", "game.z64", "main.asm", "./game.z64"},
       e2e::heading("main.asm", "./game.z64") + "\nSymbol File:     game.z64",
       "game.z64",
       {}},
      {"dependency file is a hard link to an older image",
       {"--depfile", "keep.d", "main.asm", "keep.v64"},
       e2e::heading("main.asm", "keep.v64") + "\nDepend File:     keep.d",
       "keep.d",
       {"keep.d"},
       "keep.d"},
      {"symbol file and listing both to the null device",
       {"--symbols", "/dev/null", "--listing", "/dev/null", "main.asm"},
       e2e::heading("main.asm") + "\nSymbol File:     /dev/null\nListing File:    /dev/null",
       "",
       {"rom.v64"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("main.asm", "start: .byte 1,2,3,4\n");
    dir.write("keep.v64", "an older image");
    fs::create_directory(dir.at("sub"));
    if (!c.link.empty()) {
      ASSERT_EQ(::link(dir.at("keep.v64").c_str(), dir.at(c.link).c_str()), 0);
    }
    auto run = e2e::run_quillon(dir, c.args);
    const std::string passes = "\nPass1 ok!\nPass2 ok!\nPass3 ok!";
    if (c.twice.empty()) {
      EXPECT_EQ(run.out, c.names + passes);
      EXPECT_EQ(run.status, 0);
    } else {
      EXPECT_EQ(run.out, c.names + passes + "\nOutput file >" + c.twice +
                             "< is also another output of this run!\nBuild Aborted!\n");
      EXPECT_EQ(run.status, 255);
    }
    EXPECT_EQ(dir.read("keep.v64"), "an older image");
    std::vector<std::string> left = c.left;
    left.insert(left.end(), {"keep.v64", "main.asm", "sub"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.entries(), left);
  }
}

}  // namespace
