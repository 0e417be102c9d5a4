// A run that fails while writing its outputs removes every output it had
// opened, so that a build tool never takes a cut-short image, symbol file,
// listing or dependency file for a fresh one. A device named as an output
// is left alone. The failures come from a file-size limit that the inputs
// and the body file fit and the failing output does not.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

const std::string PASSES = "\nPass1 ok!\nPass2 ok!\nPass3 ok!";
const std::string HEADED = "\nBuilding Header......ok!";
const std::string FAILED = "\nWrite Error!\nBuild Aborted!\n";

std::string repeat(std::string_view text, size_t count) {
  std::string all;
  for (size_t i = 0; i < count; ++i) all += text;
  return all;
}

// Labels "l0000" .. one per line: each makes a 7-byte line of the source and
// a 15-byte line of the symbol file.
std::string labels(int count) {
  std::string text;
  char line[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "l%04d:\n", i);
    text += line;
  }
  return text;
}

struct Partial {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  long limit;  // bytes each written file may hold
  std::string out;
  std::vector<std::string> left;     // every entry of the directory after the run
  std::string symlink_to_full = {};  // a link to /dev/full made under this name, if set
};

// An include file named by 150 dollar signs: its name is written four times
// as long in the dependency file, once as a target and once as a prerequisite.
const std::string DOLLARS = std::string(150, '$') + ".inc";

TEST(FailedWrite, LeavesNoPartialOutput) {
  const std::string big_body = ".v64header\n.block 4096 1\n";  // 4096 bytes, image 4160
  const Partial cases[] = {
      {.name = "image over the limit",
       .files = {{"main.asm", big_body}},
       .args = {"main.asm"},
       .limit = 4100,
       .out = e2e::clean_run() + HEADED + FAILED,
       .left = {"main.asm"}},
      {.name = "image over the limit, written over an older one",
       .files = {{"main.asm", big_body}, {"rom.v64", "an older image"}},
       .args = {"main.asm"},
       .limit = 4100,
       .out = e2e::clean_run() + HEADED + FAILED,
       .left = {"main.asm"}},
      {.name = "image on a full device, the device kept",
       .files = {{"main.asm", ".v64header\n"}},
       .args = {"main.asm", "full.v64"},
       .limit = 1 << 20,
       .out = e2e::clean_run("main.asm", "full.v64") + HEADED + FAILED,
       .left = {"full.v64", "main.asm"},
       .symlink_to_full = "full.v64"},
      {.name = "symbol file over the limit",
       .files = {{"main.asm", labels(150) + ".byte 1,2,3,4\n"}},
       .args = {"main.asm", "--symbols", "s.sym"},
       .limit = 2000,
       .out = e2e::heading("main.asm") + "\nSymbol File:     s.sym" + PASSES + FAILED,
       .left = {"main.asm"}},
      {.name = "listing over the limit, after a symbol file",
       .files = {{"main.asm", "start:\n" + repeat("nop\n", 300)}},
       .args = {"main.asm", "--symbols", "s.sym", "--listing", "l.lst"},
       .limit = 2000,
       .out = e2e::heading("main.asm") + "\nSymbol File:     s.sym\nListing File:    l.lst" +
              PASSES + FAILED,
       .left = {"main.asm"}},
      {.name = "dependency file over the limit, after a symbol file",
       .files = {{"main.asm", "start: .include \"" + DOLLARS + "\"\n"}, {DOLLARS, ".word 1\n"}},
       .args = {"main.asm", "--depfile", "m.d", "--symbols", "s.sym"},
       .limit = 500,
       .out = e2e::heading("main.asm") + "\nSymbol File:     s.sym\nDepend File:     m.d" +
              "\nPass1 \nInclude File: " + DOLLARS + "ok!\nPass2 ok!\nPass3 ok!" + FAILED,
       .left = {DOLLARS, "main.asm"}},
      {.name = "dependency file on a full device, the other outputs removed",
       .files = {{"main.asm", "start: nop\n"}},
       .args = {"main.asm", "--depfile", "full.d", "--symbols", "s.sym"},
       .limit = 1 << 20,
       .out = e2e::heading("main.asm") + "\nSymbol File:     s.sym\nDepend File:     full.d" +
              PASSES + FAILED,
       .left = {"full.d", "main.asm"},
       .symlink_to_full = "full.d"},
  };
  for (const Partial& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    if (!c.symlink_to_full.empty()) fs::create_symlink("/dev/full", dir.at(c.symlink_to_full));
    auto run = e2e::run_quillon_limited(dir, c.args, c.limit);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), c.left);
    if (!c.symlink_to_full.empty()) {
      std::error_code missing;
      EXPECT_EQ(fs::read_symlink(dir.at(c.symlink_to_full), missing), "/dev/full");
    }
  }
}

}  // namespace
