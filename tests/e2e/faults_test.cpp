// Hostile surroundings and oversized input: files that cannot be written,
// read or created, sources and images that are something other than an
// ordinary file, very long tokens and lines, very large texts and images,
// and include chains that run out of markers. Every run either succeeds
// with the right image or fails with its diagnostic and status 255, and
// leaves exactly the files it should.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "e2e/harness.h"

using e2e::Case;

namespace {

namespace fs = std::filesystem;

const std::string PASS1 = e2e::heading("main.asm") + "\nPass1 ";
const std::string PASS2 = PASS1 + "ok!\nPass2 ";
const std::string PASS3 = PASS2 + "ok!\nPass3 ";
const std::string HEADED = "\nBuilding Header......ok!";

std::string repeat(std::string_view text, size_t count) {
  std::string all;
  all.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) all += text;
  return all;
}

// The pass-1 lines of a list of include files, in order.
std::string listed(const std::vector<std::string>& names) {
  std::string lines;
  for (const auto& name : names) lines += "\nInclude File: " + name;
  return lines;
}

// The name of the n-th file of an include chain, "f<n>.inc".
std::string chain_file(int n) {
  std::string name = "f";
  name += std::to_string(n);
  name += ".inc";
  return name;
}

// f1.inc .. f<depth>.inc, each emitting its number and including the next;
// the deepest one includes f<depth + 1>.inc only when `one_more` is set.
std::vector<std::pair<std::string, std::string>> include_chain(int depth, bool one_more) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"main.asm", ".include \"f1.inc\"\n.byte 99\n"}};
  for (int i = 1; i <= depth; ++i) {
    std::string text = ".byte " + std::to_string(i) + "\n";
    if (i < depth || one_more) text += ".include \"" + chain_file(i + 1) + "\"\n";
    files.emplace_back(chain_file(i), text);
  }
  files.emplace_back(chain_file(depth + 1), ".byte 0\n");
  return files;
}

std::vector<std::string> chain_names(int depth) {
  std::vector<std::string> names;
  for (int i = 1; i <= depth; ++i) names.push_back(chain_file(i));
  return names;
}

std::string byte_run(int from, int to) {
  std::string bytes;
  for (int i = from; i <= to; ++i) bytes += static_cast<char>(i);
  return bytes;
}

const std::string LONG_WORD(100000, 'a');

std::vector<Case> fault_cases() {
  std::vector<std::string> cycle;
  for (int i = 0; i < 28; ++i) cycle.insert(cycle.end(), {"a.inc", "b.inc"});
  return {
      // Image paths.
      {.name = "empty image on a full device succeeds",
       .files = {{"main.asm", "; nothing\n"}},
       .out = e2e::clean_run("main.asm", "/dev/full"),
       .status = 0,
       .image = {},
       .args = {"main.asm", "/dev/full"}},
      {.name = "header alone on a full device fails at the close",
       .files = {{"main.asm", ".v64header\n"}},
       .out =
           e2e::clean_run("main.asm", "/dev/full") + HEADED + "\nWrite Error!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "/dev/full"}},
      {.name = "image in a missing directory is not begun",
       .files = {{"main.asm", ".v64header\n.byte 1\n"}},
       .out = e2e::clean_run("main.asm", "gone/rom.v64") + "\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "gone/rom.v64"}},
      {.name = "image path that is a directory",
       .files = {{"main.asm", ".byte 1\n"}},
       .out = e2e::clean_run("main.asm", ".") + "\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "."}},
      {.name = "image path that is the body file",
       .files = {{"main.asm", ".byte 1,2,3,4\n"}},
       .out = e2e::clean_run("main.asm", "~1.tmp") + "\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "~1.tmp"},
       .image_name = "~1.tmp"},
      {.name = "image path that is the work file",
       .files = {{"main.asm", ".byte 1,2,3,4\n"}},
       .out = e2e::clean_run("main.asm", "~0.tmp"),
       .status = 0,
       .image = "01 02 03 04",
       .args = {"main.asm", "~0.tmp"},
       .image_name = "~0.tmp",
       .work_left = true},
      // Sources and inputs that are the temporary files themselves.
      // (work_files_test.cpp holds the cases of every kind of input.)
      {.name = "source that is the work file",
       .files = {{"~0.tmp", ".byte 1,2,3,4\n"}},
       .out = e2e::heading("~0.tmp") +
              "\nOutput file >~0.tmp< is also an input of this run!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"~0.tmp"},
       .work_left = true},
      {.name = "file directive naming a body left by an earlier run",
       .files = {{"main.asm",
                  ".block 65535 1\n.block 65535 2\n.block 2 3\n.file \"~1.tmp\"\nend: .word end\n"},
                 {"~1.tmp", std::string(1000, '\0')}},
       .out = PASS2 + "ok!\nOutput file >~1.tmp< is also an input of this run!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "include of the work file",
       .files = {{"main.asm", ".byte 1\n.include \"~0.tmp\"\n"}},
       .out = PASS1 + "\nInclude File: ~0.tmp\nCould not open include file >~0.tmp<!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      // Tokens of 100,000 characters.
      {.name = "long value word",
       .files = {{"main.asm", "nop\n.byte " + std::string(100000, '1') + "\n"}},
       .out = PASS1 + "\nmain.asm: Error in line 2 : Token too long!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "long string",
       .files = {{"main.asm", "nop\n\n.byte \"" + std::string(100000, 'x') + "\"\n"}},
       .out = PASS1 + "\nmain.asm: Error in line 3 : Token too long!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "long label in an include file",
       .files = {{"main.asm", "; one\n.include \"long.inc\"\n"},
                 {"long.inc", "nop\nnop\nnop\n" + LONG_WORD + ":\n"}},
       .out =
           PASS1 + "\nInclude File: long.inc\n1.Include-File: Error in line 4 : Token too long!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "long word after an unknown word is reported by every pass",
       .files = {{"main.asm", "nop\nfoo " + LONG_WORD + "\n"}},
       .out = PASS1 + "\nmain.asm: Error in line 2 : Token too long!ok!\nPass2 " +
              "\nmain.asm: Error in line 2 : Token too long!ok!\nPass3 " +
              "\nmain.asm: Error in line 2 : Token too long!" +
              "\nmain.asm: Syntax Error in line 2: foo!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      // Include chains at the end of the markers.
      {.name = "chain of fifty-six nested includes",
       .files = include_chain(56, false),
       .out = PASS1 + listed(chain_names(56)) + "ok!\nPass2 ok!\nPass3 ok!",
       .image = e2e::hex(byte_run(1, 56) + "\x63") + " 00 00 00"},
      {.name = "chain of fifty-seven nested includes",
       .files = include_chain(56, true),
       .out = PASS1 + listed(chain_names(56)) +
              "\n56.Include-File: Error in line 2 : Too many include files!\n",
       .status = 255,
       .image = {},
       .work_left = true},
      {.name = "two files that include each other",
       .files = {{"main.asm", ".include \"a.inc\"\n"},
                 {"a.inc", ".include \"b.inc\"\n"},
                 {"b.inc", "; b\n\n.include \"a.inc\"\n"}},
       .out = PASS1 + listed(cycle) +
              "\n56.Include-File: Error in line 3 : Too many include files!\n",
       .status = 255,
       .image = {},
       .work_left = true},
  };
}

class Faults : public testing::TestWithParam<Case> {};

TEST_P(Faults, Runs) { e2e::check_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Faults, testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// Expects two byte strings to be equal, naming the first offset where they
// differ instead of printing megabytes.
void expect_bytes(const std::string& got, const std::string& want) {
  ASSERT_EQ(got.size(), want.size());
  auto [at, unused] = std::mismatch(got.begin(), got.end(), want.begin());
  EXPECT_TRUE(at == got.end()) << "first difference at offset " << (at - got.begin());
}

std::string big_endian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

TEST(LargeInput, FiftyMegabyteSourceAssembles) {
  const std::string block =
      "  addiu r1, r2, $10   ; bump\n"
      "  lw r3, 4(r4)\n"
      "  .word $12345678, -1\n"
      "  .byte 1, 2, 3, 4\n"
      "  .hword $ABCD, 7\n";
  const std::string block_bytes = e2e::unhex(
      "24 41 00 10  8C 83 00 04  12 34 56 78 FF FF FF FF  01 02 03 04  AB CD 00 07");
  const size_t count = 50'000'000 / block.size() + 1;
  e2e::TempDir dir;
  dir.write("main.asm", ".word finish\nstart:\n" + repeat(block, count) + "finish: j start\n");
  auto run = e2e::run_quillon(dir, {"main.asm"}, 120);
  EXPECT_EQ(run.out, e2e::clean_run());
  EXPECT_EQ(run.status, 0);
  const uint32_t finish = static_cast<uint32_t>(4 + count * block_bytes.size());
  expect_bytes(dir.read("rom.v64"),
               big_endian(finish) + repeat(block_bytes, count) + e2e::unhex("08 00 00 01"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"main.asm", "rom.v64"}));
}

TEST(LargeInput, TenMegabyteLinesCountOnceEach) {
  e2e::check_case({.name = "a comment line and a line of separators",
                   .files = {{"main.asm", "; " + std::string(10 << 20, 'c') + "\n" +
                                              repeat(" ,\t", (10 << 20) / 3) + "nop\nbogus\n"}},
                   .out = PASS3 + "\nmain.asm: Syntax Error in line 3: bogus!\n",
                   .status = 255,
                   .image = {},
                   .body_left = true});
}

TEST(LargeInput, TenMegabyteDataLine) {
  const size_t count = (10 << 20) / 3 / 4 * 4;
  e2e::TempDir dir;
  std::string line = ".byte 7";
  for (size_t i = 1; i < count; ++i) line += ", 7";
  dir.write("main.asm", "nop\n" + line + "\n.word 5\n");
  auto run = e2e::run_quillon(dir, {"main.asm"}, 120);
  EXPECT_EQ(run.out, e2e::clean_run());
  EXPECT_EQ(run.status, 0);
  expect_bytes(dir.read("rom.v64"),
               std::string(4, '\0') + std::string(count, '\7') + big_endian(5));
}

TEST(LargeInput, SixtyFourMegabyteImageOfBlocks) {
  const int blocks = 1025;  // 1025 * 65535 bytes: just over 64 MB
  std::string source = ".v64header\n";
  std::string body;
  for (int i = 0; i < blocks; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, ".block 65535 $%02X\n", i & 0xFF);
    source += line;
    body += std::string(65535, static_cast<char>(i & 0xFF));
  }
  body += '\0';  // the closing fill to a multiple of four
  e2e::TempDir dir;
  dir.write("main.asm", source);
  auto run = e2e::run_quillon(dir, {"main.asm"}, 120);
  EXPECT_EQ(run.out, e2e::clean_run() + HEADED);
  EXPECT_EQ(run.status, 0);
  const std::string image = dir.read("rom.v64");
  ASSERT_EQ(image.size(), 64 + body.size());
  EXPECT_EQ(e2e::hex(image.substr(0, 4)), "80 37 12 40");
  expect_bytes(image.substr(64), body);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"main.asm", "rom.v64"}));
}

// Something laid into the directory besides the ordinary files of a run.
using Lay = std::function<void(const e2e::TempDir&)>;

Lay directory(std::string name) {
  return [name](const e2e::TempDir& dir) { fs::create_directory(dir.at(name)); };
}
Lay fifo(std::string name) {
  return [name](const e2e::TempDir& dir) { ASSERT_EQ(::mkfifo(dir.at(name).c_str(), 0644), 0); };
}
Lay link_to(std::string name, std::string target) {
  return [name, target](const e2e::TempDir& dir) { fs::create_symlink(target, dir.at(name)); };
}
// A file that opens but fails on the first read: the running program's own
// memory at offset 0, which is never mapped.
Lay read_error(std::string name) { return link_to(name, "/proc/self/mem"); }

struct Odd {
  std::string name;
  Lay lay;
  std::string source;  // main.asm, when not empty
  std::vector<std::string> args;
  std::string out;
  std::vector<std::string> left;  // every entry of the directory after the run
};

// Runs an odd case, with the run's files limited to `file_size_limit`
// bytes when it is given.
void check_odd(const Odd& c, std::optional<rlim_t> file_size_limit = std::nullopt) {
  SCOPED_TRACE(c.name);
  e2e::TempDir dir;
  if (!c.source.empty()) dir.write("main.asm", c.source);
  c.lay(dir);
  const e2e::RunResult run =
      file_size_limit ? e2e::run_quillon_limited(dir, c.args, static_cast<long>(*file_size_limit), 30)
                      : e2e::run_quillon(dir, c.args, 30);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.entries(), c.left);
}

// A source, include file or .file input that is a directory, a FIFO (which
// must not be opened, or the run would wait for a writer) or a file whose
// reading fails.
TEST(UnusableInput, NeverAssembles) {
  const std::vector<std::pair<std::string, Lay>> kinds = {
      {"directory", directory("odd")}, {"fifo", fifo("odd")}, {"read error", read_error("odd")}};
  for (const auto& [kind, lay] : kinds) {
    check_odd({"source that is a " + kind, lay, "", {"odd"},
               e2e::heading("odd") + "\nFile not found/readable!", {"odd"}});
    check_odd({"include file that is a " + kind, lay, "nop\n.include \"odd\"\n", {"main.asm"},
               PASS1 + "\nInclude File: odd\nCould not open include file >odd<!\n",
               {"main.asm", "odd", "~0.tmp"}});
    check_odd({".file input that is a " + kind, lay, "nop\n.file \"odd\"\n", {"main.asm"},
               PASS2 + "\nmain.asm: Unable to open file >odd<!\n", {"main.asm", "odd"}});
  }
}

// Temporary files that cannot be created or written.
TEST(TemporaryFiles, RefusedOrFullFailTheirStep) {
  const std::string BODY_FULL = PASS3 + "\nWrite Error!\n";
  const std::vector<Odd> cases = {
      {"work file is a directory", directory("~0.tmp"), ".byte 1\n", {"main.asm"},
       e2e::heading("main.asm") + "\nFile not found/readable!", {"main.asm", "~0.tmp"}},
      {"work file on a full device", link_to("~0.tmp", "/dev/full"), ".byte 1\n", {"main.asm"},
       e2e::heading("main.asm") + "\nWrite Error!", {"main.asm"}},
      {"body file is a directory", directory("~1.tmp"), ".byte 1\n", {"main.asm"},
       PASS3 + "\nmain.asm: Could not open target file!\n", {"main.asm", "~1.tmp"}},
      {"body file on a full device, found at the close", link_to("~1.tmp", "/dev/full"),
       ".byte 1\n", {"main.asm"}, BODY_FULL, {"main.asm", "~1.tmp"}},
      {"body file on a full device, found by a byte", link_to("~1.tmp", "/dev/full"),
       ".block 65535 1\n.block 9 2\n", {"main.asm"}, BODY_FULL, {"main.asm", "~1.tmp"}},
      {"body file on a full device, found by a word", link_to("~1.tmp", "/dev/full"),
       repeat(".word 1\n", 20000), {"main.asm"}, BODY_FULL, {"main.asm", "~1.tmp"}},
      {"body file on a full device, found by an instruction", link_to("~1.tmp", "/dev/full"),
       repeat("nop\n", 20000), {"main.asm"}, BODY_FULL, {"main.asm", "~1.tmp"}},
  };
  for (const Odd& c : cases) check_odd(c);
}

// Writes that the buffers take in whole, so that they fail only when the
// bytes go out at the close, fail their step all the same, with one
// "Write Error!". The runs' files may hold 4096 bytes.
TEST(WriteFailures, FoundAtTheClose) {
  const Lay nothing = [](const e2e::TempDir&) {};
  const Lay large_include = [](const e2e::TempDir& dir) {
    dir.write("inc.inc", repeat("nop\n", 2000));
  };
  // More than the work file's buffer, so the write at the next include fails.
  const Lay huge_include = [](const e2e::TempDir& dir) {
    dir.write("inc.inc", repeat("nop\n", 10000));
  };
  const std::string FINISHED = "\nPass1 ok!\nPass2 ok!\nPass3 ok!\nWrite Error!\nBuild Aborted!\n";
  const std::vector<Odd> cases = {
      {"listing on a full device", nothing, "nop\n", {"--listing", "/dev/full", "main.asm"},
       e2e::heading("main.asm") + "\nListing File:    /dev/full" + FINISHED, {"main.asm"}},
      {"listing beyond the limit", nothing, repeat("nop\n", 300), {"--listing", "l.txt", "main.asm"},
       e2e::heading("main.asm") + "\nListing File:    l.txt" + FINISHED, {"main.asm"}},
      {"work file rewritten beyond the limit in pass 1", large_include, "nop\n.include \"inc.inc\"\n",
       {"main.asm"}, PASS1 + "\nInclude File: inc.inc\nWrite Error!\n",
       {"inc.inc", "main.asm", "~0.tmp"}},
      {"work file written beyond the limit at a second include", huge_include,
       ".include \"inc.inc\"\n.include \"inc.inc\"\n", {"main.asm"},
       PASS1 + "\nInclude File: inc.inc\nInclude File: inc.inc\nWrite Error!\n",
       {"inc.inc", "main.asm", "~0.tmp"}},
  };
  for (const Odd& c : cases) check_odd(c, 4096);
}

// Runs quillon with cwd as its current directory, as the user nobody when
// `as_nobody` is set and the tests run as root. A run that takes longer
// than a minute is ended by SIGALRM (status 142).
e2e::RunResult run_from(const std::string& cwd, const std::vector<std::string>& args,
                        bool as_nobody = false) {
  e2e::TempDir capture;
  std::vector<std::string> command;
  if (as_nobody && ::geteuid() == 0) {
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  command.push_back(QUILLON_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  pid_t child = ::fork();
  if (child == 0) {
    int out = ::open(capture.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(capture.at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::alarm(60);
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  e2e::RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = capture.read("out");
  result.err = capture.read("err");
  return result;
}

// Whether file permissions bind the runs of run_from(..., true): always
// when the tests do not run as root, else when setpriv can drop to nobody.
bool permissions_bind() {
  if (::geteuid() != 0) return true;
  if (::access("/usr/bin/setpriv", X_OK) != 0) return false;
  auto probe = run_from("/", {}, true);
  return probe.status == 255 && probe.err.empty();
}

const char* const NO_PERMISSIONS = "running as root without setpriv: permissions do not bind";

// A directory in /proc refuses new files, whoever asks.
TEST(TemporaryFiles, CurrentDirectoryRefusingFiles) {
  e2e::TempDir dir;
  dir.write("main.asm", ".byte 1\n");
  auto run = run_from("/proc/self", {dir.at("main.asm"), dir.at("rom.v64")});
  EXPECT_EQ(run.out, e2e::heading(dir.at("main.asm"), dir.at("rom.v64")) +
                         "\nFile not found/readable!");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"});
}

TEST(Permissions, UnwritableCurrentDirectory) {
  if (!permissions_bind()) GTEST_SKIP() << NO_PERMISSIONS;
  e2e::TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directory(dir.at("ro"));
  std::ofstream(dir.at("ro/main.asm")) << ".byte 1\n";
  fs::permissions(dir.at("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  auto run = run_from(dir.at("ro"), {"main.asm"}, true);
  EXPECT_EQ(run.out, e2e::heading("main.asm") + "\nFile not found/readable!");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ro"});
  std::vector<std::string> inside;
  for (auto& entry : fs::directory_iterator(dir.at("ro"))) {
    inside.push_back(entry.path().filename());
  }
  EXPECT_EQ(inside, std::vector<std::string>{"main.asm"});
}

TEST(Permissions, UnreadableInputs) {
  if (!permissions_bind()) GTEST_SKIP() << NO_PERMISSIONS;
  struct Locked {
    std::string name;
    std::string source;  // main.asm, when not empty
    std::vector<std::string> args;
    std::string out;
    std::vector<std::string> left;
  };
  const Locked cases[] = {
      {"source", "", {"locked"}, e2e::heading("locked") + "\nFile not found/readable!", {"locked"}},
      {"include file", "nop\n.include \"locked\"\n", {"main.asm"},
       PASS1 + "\nInclude File: locked\nCould not open include file >locked<!\n",
       {"locked", "main.asm", "~0.tmp"}},
      {".file input", "nop\n.file \"locked\"\n", {"main.asm"},
       PASS2 + "\nmain.asm: Unable to open file >locked<!\n", {"locked", "main.asm"}},
  };
  for (const Locked& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    if (!c.source.empty()) dir.write("main.asm", c.source);
    dir.write("locked", "nop\n");
    fs::permissions(dir.at("locked"), fs::perms::none);
    auto run = run_from(dir.path(), c.args, true);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), c.left);
  }
}

}  // namespace
