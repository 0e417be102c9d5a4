// The work text is held in memory between the passes; runs in which one of
// the temporary files is another of the run's files must end as a plain
// read of each text would: no crash, the same console text and the same
// files left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

struct Linked {
  std::string name;
  std::string source;                 // main.asm
  std::string include;                // a.inc, when not empty
  std::string link, target;           // a symbolic link laid before the run
  std::vector<std::string> args;
  std::string out;
  int status;
  std::vector<std::string> left;      // every entry of the directory after
};

void check_linked(const Linked& c) {
  SCOPED_TRACE(c.name);
  e2e::TempDir dir;
  dir.write("main.asm", c.source);
  if (!c.include.empty()) dir.write("a.inc", c.include);
  fs::create_symlink(c.target, dir.at(c.link));
  auto run = e2e::run_quillon(dir, c.args, 30);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.entries(), c.left);
}

TEST(WorkText, BodyFileThatIsTheWorkFile) {
  const std::string passes = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ok!\nPass3 ok!";
  const std::string expanded =
      e2e::heading("main.asm") + "\nPass1 \nInclude File: a.incok!\nPass2 ok!\nPass3 ok!";
  const std::vector<Linked> cases = {
      {"without an include", ".byte 1,2,3,4\nnop\n", "", "~1.tmp", "~0.tmp", {"main.asm"},
       passes + "\nBuild Aborted!\n", 255, {"main.asm"}},
      {"with an include", ".byte 1,2,3,4\n.include \"a.inc\"\n", "nop\n", "~1.tmp", "~0.tmp",
       {"main.asm"}, expanded + "\nBuild Aborted!\n", 255, {"a.inc", "main.asm"}},
      {"with an include word that is never expanded", ".byte 1,2,3,4 ; .include\nnop\n", "",
       "~1.tmp", "~0.tmp", {"main.asm"}, passes + "\nBuild Aborted!\n", 255,
       {"main.asm"}},
      // Pass 3 reads the work file as opening the body file left it, empty,
      // and so never meets the statement that only it would reject.
      {"with a word that only pass 3 evaluates", ".word nowhere\n", "", "~1.tmp", "~0.tmp",
       {"main.asm"}, passes + "\nBuild Aborted!\n", 255, {"main.asm"}},
  };
  for (const Linked& c : cases) check_linked(c);
}

// A .file that names the work file, directly or through a link, reads the
// text the passes work on, expanded or not.
TEST(WorkText, FileDirectiveReadsTheWorkText) {
  struct Read {
    const char* name;
    std::string source;
    std::string link;  // a link to the work file, when not empty
    std::string image;
  };
  const std::string expanded = ".byte 1\n.include \"a.inc\"\n.file \"~0.tmp\"\n.align4\n";
  const std::string linked = ".file \"w\"\n.align4\n";
  const Read cases[] = {
      {"after an expansion", expanded, "",
       std::string("\x01\x02") + ".byte 1\n\xC8.byte 2\n\x01\n.file \"~0.tmp\"\n.align4\n"},
      {"through a link, nothing expanded", linked, "w", linked + std::string(2, '\0')},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("main.asm", c.source);
    dir.write("a.inc", ".byte 2\n");
    if (!c.link.empty()) fs::create_symlink("~0.tmp", dir.at(c.link));
    auto run = e2e::run_quillon(dir, {"main.asm"}, 30);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(e2e::hex(dir.read("rom.v64")), e2e::hex(c.image));
  }
}

// A work file that is another file's name too, through a symbolic or a hard
// link, is given the bytes of the text: the other name sees them.
TEST(WorkText, WorkFileUnderAnotherNameHoldsTheText) {
  struct Linked {
    const char* name;
    std::string source;
    bool hard;
    std::string left;  // what the other name holds after the run
  };
  const std::string expanded = ".byte 1\n.include \"a.inc\"\n";
  const Linked cases[] = {
      {"symbolic link, expanded", expanded, false, ".byte 1\n\xC8.byte 2\n\x01\n"},
      {"hard link, expanded", expanded, true, ".byte 1\n\xC8.byte 2\n\x01\n"},
      {"symbolic link, nothing expanded", ".byte 1\n", false, ".byte 1\n"},
      {"hard link, nothing expanded", ".byte 1\n", true, ".byte 1\n"},
  };
  for (const Linked& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("main.asm", c.source);
    dir.write("a.inc", ".byte 2\n");
    dir.write("other", "old");
    if (c.hard) {
      fs::create_hard_link(dir.at("other"), dir.at("~0.tmp"));
    } else {
      fs::create_symlink("other", dir.at("~0.tmp"));
    }
    auto run = e2e::run_quillon(dir, {"main.asm"}, 30);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(e2e::hex(dir.read("other")), e2e::hex(c.left));
  }
}

}  // namespace
