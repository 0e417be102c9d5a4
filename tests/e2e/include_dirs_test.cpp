// Inputs named in the text that the current directory lacks are looked for
// in the directories given by --include-dir, in their order; messages name
// them as written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "e2e/harness.h"

using e2e::Case;

namespace {

// Runs the assembler on small file trees and compares its printed text, exit status and image with
// expected values, to pin down where a file named in the source is looked for. Table cases put one
// file name in several places with a different byte in each, so the image shows which copy was
// read. Helpers build the command line and the expected text, a parameterised test hands each case
// to the harness, and the last test assembles the bundled example in two layouts and demands equal
// images.
const std::string PASS1 = e2e::heading("main.asm") + "\nPass1 ";

// Pass 1 with the given include lines, then passes 2 and 3 without a word.
std::string expanded(std::initializer_list<const char*> names) {
  std::string out = PASS1;
  // The line break stands before each name and none follows the last, so the closing "ok!" joins
  // it: t.inc alone gives "Include File: t.incok!".
  for (const char* name : names) out += std::string("\nInclude File: ") + name;
  return out + "ok!\nPass2 ok!\nPass3 ok!";
}

std::vector<std::string> with_dirs(std::initializer_list<const char*> dirs) {
  std::vector<std::string> args;
  // Each directory gets an option of its own: {"a", "b"} becomes --include-dir a --include-dir b
  // main.asm, so the list order is the search order under test.
  for (const char* dir : dirs) args.insert(args.end(), {"--include-dir", dir});
  args.push_back("main.asm");
  return args;
}

// The byte in front of 09 identifies the t.inc that was read: with .byte 2 in it the image is 02,
// then this 09, then two zero bytes that fill the word.
const std::pair<std::string, std::string> INCLUDES_TABLE = {"main.asm",
                                                             ".include \"t.inc\"\n.byte 9\n"};

// A missing include stops pass 1, so those cases expect work_left; a missing .file operand is
// reported only in pass 2, and that case leaves the flag unset. In the sizing case the label here
// must come out as 4, which shows that the four bytes of lib/d.bin were counted before it. The
// initialisers must keep the order in which Case declares its members, or C++ rejects them.
std::vector<Case> include_dir_cases() {
  return {
      {.name = "include found only in the directory",
       .files = {INCLUDES_TABLE, {"lib/t.inc", ".byte 1\n"}},
       .out = expanded({"t.inc"}),
       .image = "01 09 00 00",
       .args = with_dirs({"lib"})},
      {.name = "file found only in the directory is sized and emitted",
       .files = {{"main.asm", ".file \"d.bin\"\nhere: .word here\n"}, {"lib/d.bin", "\x05\x06\x07\x08"}},
       .out = e2e::clean_run(),
       .image = "05 06 07 08 00 00 00 04",
       .args = with_dirs({"lib/"})},
      {.name = "the first directory that holds the file wins",
       .files = {INCLUDES_TABLE, {"a/t.inc", ".byte 1\n"}, {"b/t.inc", ".byte 2\n"}},
       .out = expanded({"t.inc"}),
       .image = "01 09 00 00",
       .args = with_dirs({"a", "b"})},
      {.name = "directories are searched in the order given",
       .files = {INCLUDES_TABLE, {"a/t.inc", ".byte 1\n"}, {"b/t.inc", ".byte 2\n"}},
       .out = expanded({"t.inc"}),
       .image = "02 09 00 00",
       .args = with_dirs({"missing", "b", "a"})},
      {.name = "the current directory wins over the directories",
       .files = {INCLUDES_TABLE, {"t.inc", ".byte 7\n"}, {"lib/t.inc", ".byte 1\n"}},
       .out = expanded({"t.inc"}),
       .image = "07 09 00 00",
       .args = with_dirs({"lib"})},
      {.name = "a file the current directory holds is read from there",
       .files = {{"main.asm", ".file \"d.bin\"\n.align4\n"}, {"d.bin", "\x08"}, {"lib/d.bin", "\x01"}},
       .out = e2e::clean_run(),
       .image = "08 00 00 00",
       .args = with_dirs({"lib"})},
      {.name = "an include found nowhere is named as written",
       .files = {{"main.asm", "nop\n.include \"table.inc\"\n"}, {"lib/other.inc", "nop\n"}},
       .out = PASS1 + "\nInclude File: table.inc\nCould not open include file >table.inc<!\n",
       .status = 255,
       .image = {},
       .args = with_dirs({"lib", "missing"}),
       .work_left = true},
      {.name = "a file found nowhere is named as written",
       .files = {{"main.asm", "nop\n.file \"d.bin\"\n"}, {"lib/e.bin", "\x01"}},
       .out = PASS1 + "ok!\nPass2 \nmain.asm: Unable to open file >d.bin<!\n",
       .status = 255,
       .image = {},
       .args = with_dirs({"lib"})},
      {.name = "an absolute name is never looked up in the directories",
       .files = {{"main.asm", ".include \"/quillon-missing/t.inc\"\n"},
                 {"lib/quillon-missing/t.inc", ".byte 1\n"}},
       .out = PASS1 + "\nInclude File: /quillon-missing/t.inc" +
              "\nCould not open include file >/quillon-missing/t.inc<!\n",
       .status = 255,
       .image = {},
       .args = with_dirs({"lib"}),
       .work_left = true},
      {.name = "an include inside a file of the directory is looked up there too",
       .files = {{"main.asm", ".include \"outer.inc\"\n"},
                 {"lib/outer.inc", ".byte 1\n.include \"inner.inc\"\n.byte 3\n"},
                 {"lib/inner.inc", ".byte 2\n"}},
       .out = expanded({"outer.inc", "inner.inc"}),
       .image = "01 02 03 00",
       .args = with_dirs({"lib"})},
      {.name = "without the option the directory is not searched",
       .files = {INCLUDES_TABLE, {"lib/t.inc", ".byte 1\n"}},
       .out = PASS1 + "\nInclude File: t.inc\nCould not open include file >t.inc<!\n",
       .status = 255,
       .image = {},
       .work_left = true},
  };
}

class IncludeDirs : public testing::TestWithParam<Case> {};

TEST_P(IncludeDirs, Runs) { e2e::check_case(GetParam()); }

// gtest wants these names unique and built from letters, digits and underscores, so no two cases
// may end up with the same case_name.
INSTANTIATE_TEST_SUITE_P(Cases, IncludeDirs, testing::ValuesIn(include_dir_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// Binary mode keeps the bytes unchanged, and the empty braces are the end-of-stream iterator. A
// file that cannot be opened yields an empty string, not an error.
std::string read_example(const char* name) {
  std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bundled example, assembled from the root of a copy of the repository
// as the README shows it, gives the image it gives from its own directory.
TEST(IncludeDirs, ExampleFromTheRepositoryRoot) {
  e2e::TempDir root;
  e2e::TempDir flat;
  // In root both files lie under examples/, so plain table.inc is not in the current directory; in
  // flat they lie side by side and no option is needed.
  for (const char* name : {"hello.asm", "table.inc"}) {
    root.write(std::string("examples/") + name, read_example(name));
    flat.write(name, read_example(name));
  }
  auto run = e2e::run_quillon(
      root, {"--include-dir", "examples", "examples/hello.asm", "examples/hello.v64"});
  EXPECT_EQ(run.out, e2e::heading("examples/hello.asm", "examples/hello.v64") +
                         "\nPass1 \nInclude File: table.incok!\nPass2 ok!\nPass3 ok!" +
                         "\nBuilding Header......ok!");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(e2e::run_quillon(flat, {"hello.asm", "hello.v64"}).status, 0);
  const std::string image = root.read("examples/hello.v64");
  EXPECT_EQ(image.size(), 4096u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing 4096 binary bytes.
  EXPECT_TRUE(image == flat.read("hello.v64"));
  // A work file left in root would show up as a second entry.
  EXPECT_EQ(root.entries(), std::vector<std::string>{"examples"});
}

}  // namespace
