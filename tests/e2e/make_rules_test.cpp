// --depfile: the Make rule a run writes, and Make building with it: a build
// that is up to date does nothing, a changed include file rebuilds the
// image, and an include file taken out of the source and deleted does not
// stop Make.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

// Every file a run reads is named once, in the order first read, under the
// path it was opened by: includes nested and repeated, and a .file input
// that both passes read.
TEST(Depfile, NamesEveryFileReadOnce) {
  e2e::TempDir dir;
  fs::create_directory(dir.at("sub dir"));
  dir.write("main.asm",
            ".include \"a.inc\"\n.file \"d.bin\"\n.include \"a.inc\"\n.file \"d.bin\"\n");
  dir.write("a.inc", ".byte 1\n.include \"sub dir/b.inc\"\n");
  dir.write("sub dir/b.inc", ".byte 2\n");
  dir.write("d.bin", "\x07\x08");
  auto run = e2e::run_quillon(dir, {"--depfile", "game.d", "main.asm", "my game.z64"});
  EXPECT_EQ(run.out, e2e::heading("main.asm", "my game.z64") + "\nDepend File:     game.d" +
                         "\nPass1 \nInclude File: a.inc\nInclude File: sub dir/b.inc" +
                         "\nInclude File: a.inc\nInclude File: sub dir/b.inc" +
                         "ok!\nPass2 ok!\nPass3 ok!");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::hex(dir.read("my game.z64")), "01 02 07 08 01 02 07 08");
  EXPECT_EQ(dir.read("game.d"),
            "my\\ game.z64: main.asm a.inc sub\\ dir/b.inc d.bin\n"
            "main.asm:\n"
            "a.inc:\n"
            "sub\\ dir/b.inc:\n"
            "d.bin:\n");
}

// An input found through --include-dir is named by the path it was read
// from, so that Make watches the file the image was built from.
TEST(Depfile, NamesInputsFoundInIncludeDirectories) {
  e2e::TempDir dir;
  dir.write("main.asm", ".include \"a.inc\"\n.file \"d.bin\"\n");
  dir.write("lib/a.inc", ".byte 1\n");
  dir.write("data/d.bin", "\x02");
  auto run = e2e::run_quillon(dir, {"--include-dir", "lib", "--include-dir", "data", "--depfile",
                                    "game.d", "main.asm", "game.z64"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(dir.read("game.d"),
            "game.z64: main.asm lib/a.inc data/d.bin\n"
            "main.asm:\n"
            "lib/a.inc:\n"
            "data/d.bin:\n");
}

bool have_make() { return std::system("command -v make >/dev/null 2>&1") == 0; }

struct MakeRun {
  int status;
  std::string out;  // standard output and error
};

// Runs make in the directory, ended after a minute at the latest.
MakeRun run_make(const e2e::TempDir& dir) {
  const std::string command = "cd '" + dir.path() + "' && timeout 60 make 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string out;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Sets a file's modification time, so that no step depends on the clock
// moving on between two writes.
void set_mtime(const e2e::TempDir& dir, const std::string& name, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.at(name).c_str(), times, 0), 0) << name;
}

bool rebuilt(const MakeRun& run) { return run.out.find("--depfile") != std::string::npos; }

TEST(Depfile, MakeRebuildsWhatChanged) {
  if (!have_make()) GTEST_SKIP() << "make is not installed (Debian package: make)";
  e2e::TempDir dir;
  dir.write("Makefile", std::string("game.z64: game.asm\n\t") + QUILLON_BINARY +
                            " --depfile game.d game.asm game.z64\n-include game.d\n");
  dir.write("game.asm", ".include \"parts/table.inc\"\n.file \"logo.bin\"\nnop\n");
  fs::create_directory(dir.at("parts"));
  dir.write("parts/table.inc", ".byte 1, 2\n");
  dir.write("logo.bin", "\x03\x04");
  const std::time_t t0 = std::time(nullptr) - 1000;
  for (const char* name : {"Makefile", "game.asm", "parts/table.inc", "logo.bin"}) {
    set_mtime(dir, name, t0);
  }

  MakeRun first = run_make(dir);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(rebuilt(first)) << first.out;
  EXPECT_EQ(e2e::hex(dir.read("game.z64")), "01 02 03 04 00 00 00 00");
  EXPECT_EQ(dir.read("game.d"),
            "game.z64: game.asm parts/table.inc logo.bin\n"
            "game.asm:\nparts/table.inc:\nlogo.bin:\n");

  set_mtime(dir, "game.z64", t0 + 10);
  set_mtime(dir, "game.d", t0 + 10);
  MakeRun again = run_make(dir);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_FALSE(rebuilt(again)) << again.out;

  set_mtime(dir, "parts/table.inc", t0 + 20);
  MakeRun touched = run_make(dir);
  EXPECT_EQ(touched.status, 0) << touched.out;
  EXPECT_TRUE(rebuilt(touched)) << touched.out;

  // The include leaves the source and the disk; the dependency file of the
  // last build still names it.
  dir.write("game.asm", ".file \"logo.bin\"\n.byte 5, 6\nnop\n");
  fs::remove(dir.at("parts/table.inc"));
  set_mtime(dir, "game.z64", t0 + 30);
  set_mtime(dir, "game.d", t0 + 30);
  set_mtime(dir, "game.asm", t0 + 40);
  MakeRun removed = run_make(dir);
  EXPECT_EQ(removed.status, 0) << removed.out;
  EXPECT_TRUE(rebuilt(removed)) << removed.out;
  EXPECT_EQ(e2e::hex(dir.read("game.z64")), "03 04 05 06 00 00 00 00");
  EXPECT_EQ(dir.read("game.d"), "game.z64: game.asm logo.bin\ngame.asm:\nlogo.bin:\n");
}

}  // namespace
