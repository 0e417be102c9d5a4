// The work file "~0.tmp" and the body file "~1.tmp" in the current directory
// are the run's own: it makes, empties and deletes them. A source that is
// either of them, by its name or through a link, and an include file or a
// .file input that is the body file, would be lost; the run refuses them
// before it writes that file, and every input stays as it was. A refused
// source is refused before the run makes any file; an include file or a
// .file input once pass 2 has read it, the work file then deleted.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

std::string refusal(const std::string& work_file) {
  return "\nOutput file >" + work_file + "< is also an input of this run!\nBuild Aborted!\n";
}

// One run over files of which one is, or is linked to, a work file.
struct WorkFileCase {
  std::string name;
  std::map<std::string, std::string> files;  // laid out as given
  std::vector<std::string> args;
  std::string out;
  std::vector<std::pair<std::string, std::string>> hard_links = {};  // name, target
  std::vector<std::pair<std::string, std::string>> symlinks = {};    // name, target
  int status = 255;
  std::string image = {};  // hex of rom.v64 when the run succeeds
};

void check(const WorkFileCase& c) {
  SCOPED_TRACE(c.name);
  e2e::TempDir dir;
  std::vector<std::string> expected;
  for (const auto& [name, bytes] : c.files) {
    dir.write(name, bytes);
    const std::string top = name.substr(0, name.find('/'));
    if (std::find(expected.begin(), expected.end(), top) == expected.end()) {
      expected.push_back(top);
    }
  }
  for (const auto& [name, target] : c.hard_links) {
    ASSERT_EQ(::link(dir.at(target).c_str(), dir.at(name).c_str()), 0) << name;
    expected.push_back(name);
  }
  for (const auto& [name, target] : c.symlinks) {
    fs::create_symlink(target, dir.at(name));
    expected.push_back(name);
  }
  if (c.status == 0) expected.push_back("rom.v64");
  std::sort(expected.begin(), expected.end());
  const auto run = e2e::run_quillon(dir, c.args);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  for (const auto& [name, bytes] : c.files) {
    EXPECT_EQ(e2e::hex(dir.read(name)), e2e::hex(bytes)) << name << " changed";
  }
  // No other file is left: no image, no work file of the run's own.
  EXPECT_EQ(dir.entries(), expected);
  if (c.status == 0) {
    EXPECT_EQ(e2e::hex(dir.read("rom.v64")), c.image);
  }
}

const std::string SOURCE = ".byte 1,2,3,4\n";

TEST(WorkFiles, SourceThatIsAWorkFileIsRefusedBeforeAnyFileIsMade) {
  const WorkFileCase cases[] = {
      {.name = "source is the work file",
       .files = {{"~0.tmp", SOURCE}},
       .args = {"~0.tmp"},
       .out = e2e::heading("~0.tmp") + refusal("~0.tmp")},
      {.name = "source is the body file",
       .files = {{"~1.tmp", SOURCE}},
       .args = {"~1.tmp"},
       .out = e2e::heading("~1.tmp") + refusal("~1.tmp")},
      {.name = "source is the body file named by a path",
       .files = {{"~1.tmp", SOURCE}},
       .args = {"./~1.tmp", "game.z64"},
       .out = e2e::heading("./~1.tmp", "game.z64") + refusal("~1.tmp")},
      {.name = "source is a hard link to the work file",
       .files = {{"~0.tmp", SOURCE}},
       .args = {"main.asm"},
       .out = e2e::heading("main.asm") + refusal("~0.tmp"),
       .hard_links = {{"main.asm", "~0.tmp"}}},
      {.name = "source is a hard link to the body file",
       .files = {{"~1.tmp", SOURCE}},
       .args = {"main.asm"},
       .out = e2e::heading("main.asm") + refusal("~1.tmp"),
       .hard_links = {{"main.asm", "~1.tmp"}}},
      {.name = "source is a symbolic link to the work file",
       .files = {{"~0.tmp", SOURCE}},
       .args = {"main.asm"},
       .out = e2e::heading("main.asm") + refusal("~0.tmp"),
       .symlinks = {{"main.asm", "~0.tmp"}}},
      {.name = "source is a symbolic link to the body file",
       .files = {{"~1.tmp", SOURCE}},
       .args = {"main.asm"},
       .out = e2e::heading("main.asm") + refusal("~1.tmp"),
       .symlinks = {{"main.asm", "~1.tmp"}}},
      {.name = "work file is a symbolic link to the source",
       .files = {{"main.asm", SOURCE}},
       .args = {"main.asm"},
       .out = e2e::heading("main.asm") + refusal("~0.tmp"),
       .symlinks = {{"~0.tmp", "main.asm"}}},
      {.name = "body file is a symbolic link to the source",
       .files = {{"main.asm", SOURCE}},
       .args = {"main.asm"},
       .out = e2e::heading("main.asm") + refusal("~1.tmp"),
       .symlinks = {{"~1.tmp", "main.asm"}}},
  };
  for (const WorkFileCase& c : cases) check(c);
}

TEST(WorkFiles, IncludeOrFileInputThatIsTheBodyFileIsRefusedBeforePass3) {
  const std::string pass2 = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ok!";
  const std::string included =
      e2e::heading("main.asm") + "\nPass1 \nInclude File: ~1.tmpok!\nPass2 ok!";
  const std::string linked =
      e2e::heading("main.asm") + "\nPass1 \nInclude File: a.incok!\nPass2 ok!";
  const WorkFileCase cases[] = {
      {.name = "include file is the body file",
       .files = {{"main.asm", ".byte 1\n.include \"~1.tmp\"\n"}, {"~1.tmp", ".byte 2\n"}},
       .args = {"main.asm"},
       .out = included + refusal("~1.tmp")},
      {.name = ".file input is the body file",
       .files = {{"main.asm", ".byte 1\n.file \"~1.tmp\"\n.align4\n"}, {"~1.tmp", "\x02\x03"}},
       .args = {"main.asm"},
       .out = pass2 + refusal("~1.tmp")},
      {.name = "include file is a hard link to the body file",
       .files = {{"main.asm", ".byte 1\n.include \"a.inc\"\n"}, {"~1.tmp", ".byte 2\n"}},
       .args = {"main.asm"},
       .out = linked + refusal("~1.tmp"),
       .hard_links = {{"a.inc", "~1.tmp"}}},
      {.name = "body file is a symbolic link to the include file",
       .files = {{"main.asm", ".byte 1\n.include \"a.inc\"\n"}, {"a.inc", ".byte 2\n"}},
       .args = {"main.asm"},
       .out = linked + refusal("~1.tmp"),
       .symlinks = {{"~1.tmp", "a.inc"}}},
      {.name = ".file input is a symbolic link to the body file",
       .files = {{"main.asm", ".file \"d.bin\"\n.align4\n"}, {"~1.tmp", "\x02"}},
       .args = {"main.asm"},
       .out = pass2 + refusal("~1.tmp"),
       .symlinks = {{"d.bin", "~1.tmp"}}},
      {.name = "body file is a hard link to the .file input",
       .files = {{"main.asm", ".file \"d.bin\"\n.align4\n"}, {"d.bin", "\x02"}},
       .args = {"main.asm"},
       .out = pass2 + refusal("~1.tmp"),
       .hard_links = {{"~1.tmp", "d.bin"}}},
  };
  for (const WorkFileCase& c : cases) check(c);
}

// Files named like the work files elsewhere than in the current directory
// are ordinary inputs.
TEST(WorkFiles, NamesInOtherDirectoriesAreOrdinaryInputs) {
  const std::string heading = e2e::heading("sub/~0.tmp");
  const WorkFileCase cases[] = {
      {.name = "source named like the work file in another directory",
       .files = {{"sub/~0.tmp", ".byte 1\n.include \"sub/~1.tmp\"\n.file \"sub/~1.tmp\"\n"},
                 {"sub/~1.tmp", ".byte 2\n"}},
       .args = {"sub/~0.tmp"},
       .out = heading + "\nPass1 \nInclude File: sub/~1.tmpok!\nPass2 ok!\nPass3 ok!",
       .status = 0,
       .image = e2e::hex(std::string("\x01\x02", 2) + ".byte 2\n" + std::string(2, '\0'))},
  };
  for (const WorkFileCase& c : cases) check(c);
}

}  // namespace
