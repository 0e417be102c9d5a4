// The record of a run's inputs and outputs: each input once, in the order
// first read; an output matched with an input by identity; two outputs that
// would write one file.
#include "common/run_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RunFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillon-run-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "sub");
    for (const char* name : {"main.asm", "a.inc", "other"}) std::ofstream(dir_ / name) << name;
    fs::create_hard_link(dir_ / "main.asm", dir_ / "hard");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(RunFilesTest, EachInputOnceInTheOrderFirstRead) {
  RunFiles files;
  for (const char* name : {"main.asm", "a.inc", "main.asm", "./a.inc", "a.inc"}) {
    note_input(files, at(name));
  }
  std::vector<std::string> paths;
  for (const InputFile& input : files.inputs) paths.push_back(input.path);
  EXPECT_EQ(paths, (std::vector<std::string>{at("main.asm"), at("a.inc"), at("./a.inc")}));
  EXPECT_TRUE(files.inputs[0].identified);
}

TEST_F(RunFilesTest, OutputMatchesAnInputByIdentity) {
  RunFiles files;
  note_input(files, at("main.asm"));
  note_input(files, at("a.inc"));
  const std::vector<std::string> clear = {at("other"), at("new.v64"), "/dev/null"};
  EXPECT_EQ(output_naming_input(files, clear), nullptr);
  const std::vector<std::string> linked = {at("other"), at("hard"), at("a.inc")};
  const std::string* clash = output_naming_input(files, linked);
  ASSERT_NE(clash, nullptr);
  EXPECT_EQ(*clash, at("hard"));
  // An input whose identity could not be taken is matched by its path.
  RunFiles unknown;
  unknown.inputs.push_back({.path = at("other")});
  const std::vector<std::string> same_path = {at("other")};
  EXPECT_NE(output_naming_input(unknown, same_path), nullptr);
}

TEST_F(RunFilesTest, TwoOutputsForOneFile) {
  const struct {
    std::string a;
    std::string b;
    bool twice;
  } cases[] = {
      {at("main.asm"), at("hard"), true},       // one existing file, two links
      {at("new"), at("sub/../new"), true},      // one file not yet made
      {at("new"), at("sub/new"), false},        // two directories
      {at("new"), at("new2"), false},           // two names
      {at("main.asm"), at("new"), false},       // one exists, one does not
      {"/dev/null", "/dev/null", false},        // a device takes both
      {at("gone/new"), at("gone/new"), false},  // no such directory: neither opens
  };
  for (const auto& c : cases) {
    const std::vector<std::string> paths = {at("other"), c.a, c.b};
    const std::string* twice = output_named_twice(paths);
    EXPECT_EQ(twice != nullptr, c.twice) << c.a << " " << c.b;
    if (twice != nullptr) {
      EXPECT_EQ(*twice, c.b);
    }
  }
}

}  // namespace
