// The command line, the pipeline's progress texts, its temporary files and
// its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string USAGE =
    e2e::banner() + "\nSyntax: quillon (source.asm) [(dest.xxx)]" +
    "\nIf no target file is specified it will be named >rom.v64<\n";

std::vector<Case> pipeline_cases() {
  return {
      {.name = "no argument", .files = {}, .out = USAGE, .status = 255, .image = {}, .args = {}},
      {.name = "three arguments",
       .files = {{"main.asm", "nop\n"}},
       .out = USAGE,
       .status = 255,
       .image = {},
       .args = {"main.asm", "a.v64", "extra"}},
      {.name = "missing source",
       .files = {},
       .out = e2e::heading("main.asm") + "\nFile not found/readable!",
       .status = 255,
       .image = {}},
      {.name = "empty source",
       .files = {{"main.asm", ""}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = ""},
      {.name = "comments and blank lines only",
       .files = {{"main.asm", "; nothing here\n\n   ; more\n"}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = ""},
      {.name = "second argument names the image",
       .files = {{"main.asm", ""}},
       .out = e2e::clean_run("main.asm", "game.z64"),
       .status = 0,
       .image = "",
       .args = {"main.asm", "game.z64"},
       .image_name = "game.z64"},
      {.name = "source holding a NUL byte is refused",
       .files = {{"main.asm", std::string("nop\n\0nop\n", 9)}},
       .out = e2e::heading("main.asm") + "\nFile >main.asm< contains a NUL byte!",
       .status = 255,
       .image = {}},
      {.name = "misspelled mnemonic stops pass 3",
       .files = {{"main.asm", "\n\nnopp r1, r2\n"}},
       .out = e2e::heading("main.asm") +
              "\nPass1 ok!\nPass2 ok!\nPass3 \nmain.asm: Syntax Error in line 3: nopp!\n",
       .status = 255,
       .image = {},
       .body_left = true},
  };
}

class Pipeline : public testing::TestWithParam<Case> {};

TEST_P(Pipeline, Runs) { e2e::check_case(GetParam()); }

// The lambda names each test after its case, so a failure report shows the case and not an index;
// googletest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, Pipeline, testing::ValuesIn(pipeline_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// A directory exists under the source's name, so an existence check alone would accept it. The run
// must give the same message as for a missing file and leave no image or temporary file beside it.
TEST(PipelineFiles, DirectoryAsSourceIsNotFound) {
  e2e::TempDir dir;
  std::filesystem::create_directory(dir.at("src.asm"));
  auto run = e2e::run_quillon(dir, {"src.asm"});
  EXPECT_EQ(run.out, e2e::heading("src.asm") + "\nFile not found/readable!");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"src.asm"});
}

}  // namespace

namespace {

// A file that cannot be opened yields an empty string, which shows up later as a mismatch in the
// test.
std::string read_example(const char* name) {
  std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Example, AssemblesIntoAFourKilobyteImage) {
  e2e::TempDir dir;
  // Both files are copied, since hello.asm includes table.inc and the run works inside the
  // temporary directory.
  dir.write("hello.asm", read_example("hello.asm"));
  dir.write("table.inc", read_example("table.inc"));
  auto run = e2e::run_quillon(dir, {"hello.asm", "hello.v64"});
  // The include message falls between "Pass1 " and its "ok!", hence "table.incok!".
  EXPECT_EQ(run.out, e2e::heading("hello.asm", "hello.v64") +
                         "\nPass1 \nInclude File: table.incok!\nPass2 ok!\nPass3 ok!" +
                         "\nBuilding Header......ok!");
  EXPECT_EQ(run.status, 0);
  std::string image = dir.read("hello.v64");
  // ASSERT, not EXPECT: on a shorter image the substr calls below could throw.
  ASSERT_EQ(image.size(), 4096u);
  EXPECT_EQ(e2e::hex(image.substr(0, 4)), "80 37 12 40");
  EXPECT_EQ(image.substr(0x20, 15), "QUILLON EXAMPLE");
  // lui r8,$A440 then addiu r9,r0,COUNT with COUNT 16.
  EXPECT_EQ(e2e::hex(image.substr(0x40, 8)), "3C 08 A4 40 24 09 00 10");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"hello.asm", "hello.v64", "table.inc"}));
}

}  // namespace
