// Files that open but cannot be read (a failing disk), and a work file that
// can no longer be opened for writing: the run stops with a message and
// leaves nothing behind, instead of assembling a text cut short or one that
// was never written. The reads and opens fail through a library preloaded
// into the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/harness.h"

namespace {

// Sets the environment of the runs started while the object lives, so that
// reads of the file whose path ends with `name` fail.
class ReadFault {
 public:
  explicit ReadFault(const std::string& name) {
    ::setenv("LD_PRELOAD", QUILLON_READ_FAULT_LIBRARY, 1);
    ::setenv("QUILLON_READ_FAULT", name.c_str(), 1);
    // A sanitizer build of quillon wants its runtime loaded first.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  }
  ~ReadFault() {
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("QUILLON_READ_FAULT");
    ::unsetenv("ASAN_OPTIONS");
  }
  ReadFault(const ReadFault&) = delete;
  ReadFault& operator=(const ReadFault&) = delete;
};

struct ReadErrorCase {
  std::string name;
  std::string faulty;  // the file whose reads fail
  std::string out;
  std::vector<std::string> left;  // every entry of the directory after the run
};

TEST(ReadErrors, StopTheRunAndLeaveNothing) {
  const std::string pass1 = e2e::heading("main.asm") + "\nPass1 ";
  const std::vector<ReadErrorCase> cases = {
      {"the source", "/main.asm", e2e::heading("main.asm") + "\nFile not found/readable!",
       {"data.bin", "inc.asm", "main.asm"}},
      {"an include file", "/inc.asm",
       pass1 + "\nInclude File: inc.asm\nCould not open include file >inc.asm<!\n",
       {"data.bin", "inc.asm", "main.asm", "~0.tmp"}},
      {"a .file input", "/data.bin",
       pass1 + "\nInclude File: inc.asmok!\nPass2 \nmain.asm: Unable to open file >data.bin<!\n",
       {"data.bin", "inc.asm", "main.asm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("main.asm", ".include \"inc.asm\"\n.file \"data.bin\"\n");
    dir.write("inc.asm", ".byte 1\n");
    dir.write("data.bin", "\x07\x08\x09");
    e2e::RunResult run;
    {
      ReadFault fault(c.faulty);
      run = e2e::run_quillon(dir, {"main.asm"});
    }
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(dir.entries(), c.left);
  }
}

// The passes take the text from memory, where pass 1 has left it, and never
// read the work file back: reads of it that would fail do not stop the run.
TEST(ReadErrors, WorkFileIsNotReadBack) {
  e2e::TempDir dir;
  dir.write("main.asm", ".include \"inc.asm\"\n.byte 2\n");
  dir.write("inc.asm", ".byte 1\n");
  e2e::RunResult run;
  {
    ReadFault fault("/~0.tmp");
    run = e2e::run_quillon(dir, {"main.asm"});
  }
  EXPECT_EQ(run.out, e2e::heading("main.asm") +
                         "\nPass1 \nInclude File: inc.asmok!\nPass2 ok!\nPass3 ok!");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::hex(dir.read("rom.v64")), "01 02 00 00");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"inc.asm", "main.asm", "rom.v64"}));
}

// Sets the environment of the runs started while the object lives, so that
// the file called `name` can be opened for writing `after` times and then no
// more.
class WriteOpenFault {
 public:
  WriteOpenFault(const std::string& name, int after) {
    ::setenv("LD_PRELOAD", QUILLON_READ_FAULT_LIBRARY, 1);
    ::setenv("QUILLON_WRITE_OPEN_FAULT", name.c_str(), 1);
    ::setenv("QUILLON_WRITE_OPEN_FAULT_AFTER", std::to_string(after).c_str(), 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  }
  ~WriteOpenFault() {
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("QUILLON_WRITE_OPEN_FAULT");
    ::unsetenv("QUILLON_WRITE_OPEN_FAULT_AFTER");
    ::unsetenv("ASAN_OPTIONS");
  }
  WriteOpenFault(const WriteOpenFault&) = delete;
  WriteOpenFault& operator=(const WriteOpenFault&) = delete;
};

// A .file that reads the work file has the text written into it first (the
// copy of the source may have given the file reserved space only, zeros in place of
// the text). Where the work file, once made, can no longer be opened for
// writing, the run fails in pass 2 rather than read those zeros into the
// image.
TEST(WriteOpenErrors, WorkFileThatCannotBeFilledForAFileDirective) {
  e2e::TempDir dir;
  dir.write("main.asm", ".byte 1\n.file \"~0.tmp\"\n.align4\n");
  e2e::RunResult run;
  {
    WriteOpenFault fault("~0.tmp", 1);
    run = e2e::run_quillon(dir, {"main.asm"});
  }
  if (run.status == 0) {
    // A file system that cannot reserve space has the text written at once,
    // and the work file is never opened again.
    EXPECT_EQ(e2e::hex(dir.read("rom.v64")),
              e2e::hex("\x01.byte 1\n.file \"~0.tmp\"\n.align4\n"));
    return;
  }
  EXPECT_EQ(run.out, e2e::heading("main.asm") +
                         "\nPass1 ok!\nPass2 \nCould not open >~0.tmp< for writing!\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"main.asm"}));
}

}  // namespace
