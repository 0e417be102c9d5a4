// The example programs run in an emulator: each is assembled in kept and in
// exchanged byte order, with and without checksum words, each image is
// booted headless in the emulator's interpreter, and every line the program
// prints through the IS-Viewer port must come out exactly and in order.
// The example in GNU syntax is built by GNU binutils and run the same way.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/gnu_words.h"
#include "e2e/harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// An example program: its main source, the files it needs beside it, the
// lines it prints and whether it is written in the extended language.
struct Program {
  std::string name;
  std::string source;
  std::vector<std::string> files;
  std::vector<std::string> lines;
  bool extended = false;
};

const std::vector<std::string> SELFCHECK_LINES = {
    "loop sum 1..10 = 55",
    "loads ok",
    "stores ok",
    "multiply 1234*5678 = 7006652",
    "multiply -7*6 = -42",
    "multu 65536*65536 = hi 1 lo 0",
    "divide 17/5 = 3 r 2",
    "divide -17/5 = -3 r -2",
    "divu $FFFFFFF0/16 = 268435455 r 0",
    "dmultu $123456789*16 = $1234567890",
    "ddivu $1234567890/7 = $299C335CB r 3",
    "shifts ok",
    "doubleword shifts ok",
    "likely branches ok",
    "subroutine calls ok",
    "include data: sum of 8 primes = 77",
    "file data from the cartridge: sum = 54",
    "all checks passed",
};

const std::vector<std::string> SELFCHECK_FILES = {"selfcheck.asm", "isviewer.inc", "primes.inc",
                                                  "selfcheck.bin"};

// Each result's bits: a single or a word as 32 bits, a double or a long as
// 64, without leading zeros.
const std::vector<std::string> FPU_LINES = {
    "add.s 1.5 + 2.25 = $40700000 ok",
    "sub.s 1.5 - 2.25 = $BF400000 ok",
    "mul.s 1.5 * 2.25 = $40580000 ok",
    "div.s 1.5 / 2.25 = $3F2AAAAB ok",
    "sqrt.s 2 = $3FB504F3 ok",
    "abs.s -0.75 = $3F400000 ok",
    "neg.s 2.25 = $C0100000 ok",
    "add.d 1.5 + 2.25 = $400E000000000000 ok",
    "sub.d 1.5 - 2.25 = $BFE8000000000000 ok",
    "mul.d 1.5 * 2.25 = $400B000000000000 ok",
    "div.d 1.5 / 2.25 = $3FE5555555555555 ok",
    "sqrt.d 2 = $3FF6A09E667F3BCD ok",
    "abs.d -0.75 = $3FE8000000000000 ok",
    "neg.d 2.25 = $C002000000000000 ok",
    "cvt.s.d 2/3 = $3F2AAAAB ok",
    "cvt.d.s 1.5 = $3FF8000000000000 ok",
    "cvt.s.w -7 = $C0E00000 ok",
    "cvt.d.w 1000000 = $412E848000000000 ok",
    "cvt.d.l 2500000000 = $41E2A05F20000000 ok",
    "cvt.l.d 2500000000 = $9502F900 ok",
    "cvt.w.s 2.5 = $2 ok",
    "round.w.s 2.5 = $2 ok",
    "round.w.d -2.5 = $FFFFFFFE ok",
    "cvt.w.d 2.75 = $3 ok",
    "trunc.w.s -2.75 = $FFFFFFFE ok",
    "trunc.w.d 2.75 = $2 ok",
    "ceil.w.s -2.75 = $FFFFFFFE ok",
    "ceil.w.d 2.75 = $3 ok",
    "floor.w.s -2.75 = $FFFFFFFD ok",
    "floor.w.d -2.5 = $FFFFFFFD ok",
    "trunc.l.d -2.5 = $FFFFFFFFFFFFFFFE ok",
    "c.lt.s 1.5 < 2.25 = $1 ok",
    "c.eq.d 1.5 = 2.25 = $0 ok",
    "c.ule.d 2.25 <= 2.25 = $1 ok",
    "all checks passed",
};

const std::vector<Program> PROGRAMS = {
    {"hello", "hello_isviewer.asm", {"hello_isviewer.asm", "isviewer.inc"}, {"hello from quillon"}},
    {"selfcheck", "selfcheck.asm", SELFCHECK_FILES, SELFCHECK_LINES},
    {"selfcheck_cart", "selfcheck_cart.asm",
     [] {
       auto files = SELFCHECK_FILES;
       files.push_back("selfcheck_cart.asm");
       return files;
     }(),
     SELFCHECK_LINES},
    {"fpu", "fpu.asm", {"fpu.asm", "isviewer.inc"}, FPU_LINES, true},
    // The extended-language example of the README.
    {"sum", "sum.asm", {"sum.asm", "isviewer.inc"}, {"sum of 1.0 2.0 3.0 4.0 = 10"}, true},
};

// How an image is made: the byte order and whether the checksum is filled.
struct Form {
  std::string name;
  bool exchanged;
  bool checksum;
};

const std::vector<Form> FORMS = {
    {"kept", false, false},
    {"exchanged", true, false},
    {"kept_checksum", false, true},
    {"exchanged_checksum", true, true},
};

struct EmulatorCase {
  Program program;
  Form form;
};

// Shows a case by its name in gtest's messages.
void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.program.name << " " << c.form.name; }

std::vector<EmulatorCase> emulator_cases() {
  std::vector<EmulatorCase> cases;
  for (const auto& program : PROGRAMS) {
    for (const auto& form : FORMS) cases.push_back({program, form});
  }
  return cases;
}

constexpr int EMULATOR_SECONDS = 60;

// The emulator's path, or nothing where it is not installed.
std::optional<std::string> find_emulator() {
  if (::access("/usr/games/mupen64plus", X_OK) == 0) return "/usr/games/mupen64plus";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/mupen64plus";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The bytes of a file in examples/.
std::string read_example(const std::string& name) {
  std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A source that assembles the program in the form: byte-swapped it
// begins with .changebytes, with the checksum it pads the image to the
// $101000 bytes that --checksum needs.
std::string wrapper_source(const Program& program, const Form& form) {
  std::string text;
  if (form.exchanged) text += "        .changebytes\n";
  text += "        .include \"" + program.source + "\"\n";
  if (form.checksum) text += "        .wantsize $101000\n";
  return text;
}

// Assembles the program in the form inside the directory and returns the
// image's name there.
std::string assemble(const e2e::TempDir& dir, const Program& program, const Form& form) {
  std::string wrapper = form.name + ".asm";
  std::string image = form.name + (form.exchanged ? ".v64" : ".z64");
  dir.write(wrapper, wrapper_source(program, form));
  std::vector<std::string> args;
  if (form.checksum) args.push_back("--checksum");
  if (program.extended) args.push_back("--extended");
  args.push_back(wrapper);
  args.push_back(image);
  e2e::RunResult run = e2e::run_quillon(dir, args);
  EXPECT_EQ(run.status, 0) << form.name << ":\n" << run.out;
  return image;
}

// The bytes with the two bytes of every 16-bit unit exchanged.
std::string exchange_pairs(std::string bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// Where two byte strings first differ (the shorter one's length when one
// begins the other), or nothing when they are equal.
std::optional<size_t> first_difference(const std::string& a, const std::string& b) {
  if (a == b) return std::nullopt;
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// The header's two checksum words as the emulator names them, read from a
// big-endian image.
std::string checksum_words(const std::string& image) {
  std::string text;
  for (size_t i = 0x10; i < 0x18; ++i) {
    if (i == 0x14) text += ' ';
    text += e2e::hex(image.substr(i, 1));
  }
  return text;
}

// What a run of the emulator printed: every line of its output and the
// texts of the IS-Viewer lines among them.
struct EmulatorRun {
  std::vector<std::string> output;
  std::vector<std::string> printed;
  bool timed_out = false;
};

constexpr const char* PRINTED_MARK = "IS64: ";

// The environment of the emulator: this one's, with the home and data
// directories moved into the test's directory and no display.
std::vector<std::string> emulator_environment(const std::string& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string var = *entry;
    if (var.rfind("HOME=", 0) == 0 || var.rfind("XDG_", 0) == 0 || var.rfind("SDL_", 0) == 0 ||
        var.rfind("DISPLAY=", 0) == 0 || var.rfind("WAYLAND_DISPLAY=", 0) == 0) {
      continue;
    }
    env.push_back(var);
  }
  for (const char* dir : {"config", "data", "cache"}) fs::create_directories(home + "/" + dir);
  env.push_back("HOME=" + home);
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.push_back("XDG_DATA_HOME=" + home + "/data");
  env.push_back("XDG_CACHE_HOME=" + home + "/cache");
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  return env;
}

// Starts the emulator on the image in the directory, its standard output
// line-buffered into the returned pipe; stderr goes to a file there.
pid_t start_emulator(const e2e::TempDir& dir, const std::string& emulator,
                     const std::string& image, int* read_end) {
  std::vector<std::string> args = {"stdbuf", "-oL", emulator, "--gfx", "dummy", "--audio",
                                   "dummy", "--input", "dummy", "--rsp", "dummy", "--emumode",
                                   "0", "--nospeedlimit", "--noosd", image};
  std::vector<std::string> env = emulator_environment(dir.at("home"));
  std::string err_path = dir.at("emulator.err");
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    ::setpgid(0, 0);  // a group of its own, so that helpers it starts stop with it
    int in = ::open("/dev/null", O_RDONLY);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(fds[1], 1);
    ::dup2(err, 2);
    ::close(fds[0]);
    ::execvpe(argv[0], argv.data(), envp.data());
    const char failed[] = "cannot run stdbuf (from coreutils)\n";
    (void)!::write(2, failed, sizeof failed - 1);
    ::_exit(127);
  }
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  ::setpgid(child, child);  // also here, so the group exists before any kill
  ::close(fds[1]);
  *read_end = fds[0];
  return child;
}

// Takes the complete lines out of the pending text into the run.
void take_lines(std::string& pending, EmulatorRun& run) {
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    size_t mark = line.find(PRINTED_MARK);
    if (mark != std::string::npos) run.printed.push_back(line.substr(mark + strlen(PRINTED_MARK)));
    run.output.push_back(std::move(line));
  }
}

// Runs the image in the emulator until the program has printed `lines`
// lines, the emulator ends, or the time is up; then stops the emulator.
EmulatorRun run_emulator(const e2e::TempDir& dir, const std::string& emulator,
                         const std::string& image, size_t lines) {
  EmulatorRun run;
  int out = -1;
  pid_t child = start_emulator(dir, emulator, image, &out);
  if (child < 0) {
    run.output.push_back("could not start the emulator");
    return run;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(EMULATOR_SECONDS);
  std::string pending;
  while (run.printed.size() < lines) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      break;
    }
    pollfd ready = {out, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t got = ::read(out, buffer, sizeof buffer);
    if (got <= 0) break;  // the emulator has ended
    pending.append(buffer, static_cast<size_t>(got));
    take_lines(pending, run);
  }
  ::kill(-child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(out);
  if (!pending.empty()) run.output.push_back(pending);
  return run;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

class Emulator : public testing::TestWithParam<EmulatorCase> {};

TEST_P(Emulator, PrintsEveryLine) {
  std::optional<std::string> emulator = find_emulator();
  if (!emulator) GTEST_SKIP() << "mupen64plus is not installed (Debian: mupen64plus-ui-console)";
  const Program& program = GetParam().program;
  const Form& form = GetParam().form;

  e2e::TempDir dir;
  for (const auto& file : program.files) dir.write(file, read_example(file));
  std::string image_name = assemble(dir, program, form);
  std::string image = dir.read(image_name);
  ASSERT_GE(image.size(), form.checksum ? 0x101000u : 4096u);

  // The exchanged image is the kept one with every pair of bytes swapped.
  std::string kept = image;
  if (form.exchanged) {
    Form kept_form = {form.name + "_kept", false, form.checksum};
    kept = dir.read(assemble(dir, program, kept_form));
    EXPECT_TRUE(first_difference(image, kept)) << "the exchanged image equals the kept one";
    std::optional<size_t> wrong = first_difference(image, exchange_pairs(kept));
    EXPECT_FALSE(wrong) << "the exchanged image differs from the kept one swapped at offset "
                        << *wrong;
  }
  std::string words = checksum_words(kept);
  EXPECT_EQ(words == "FFFFFFFF FFFFFFFF", !form.checksum) << words;

  EmulatorRun run = run_emulator(dir, *emulator, image_name, program.lines.size());
  std::string context = "emulator output:\n" + joined(run.output) + "stderr:\n" +
                        dir.read("emulator.err");
  EXPECT_FALSE(run.timed_out) << "no last line after " << EMULATOR_SECONDS << " s\n" << context;
  EXPECT_EQ(run.printed, program.lines) << context;
  // The emulator reports the checksum words it read from the header.
  std::string crc_line = "Core: CRC: " + words;
  bool reported = std::find(run.output.begin(), run.output.end(), crc_line) != run.output.end();
  EXPECT_TRUE(reported) << "no line \"" << crc_line << "\"\n" << context;
}

INSTANTIATE_TEST_SUITE_P(Examples, Emulator, testing::ValuesIn(emulator_cases()),
                         [](const auto& info) {
                           return info.param.program.name + "_" + info.param.form.name;
                         });

// --- The example in GNU syntax ----------------------------------------------

const std::vector<std::string> HELLO_GNU_LINES = {
    "hello from GNU syntax", "sum 1..100 = 0x13BA", "li 0x12345678 ok", "li -32768 ok",
    "li 0x8000 ok",          "la table ok",         "all checks passed",
};

// Where .text starts: the header at 0xA4000000, the code from 0xA4000040,
// where the boot path runs it.
constexpr const char* HELLO_GNU_ORIGIN = "0xA4000000";

// What hello_gnu.s includes, as every example in GNU syntax does: the header
// and the printing.
const std::vector<std::string> HELLO_GNU_FILES = {"isviewer_gnu.inc"};

// The words in single quotes for the shell, quotes inside escaped.
std::string shell_words(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// Runs a GNU tool in the directory; its output (both streams) is left in
// gnu.out there. Whether it ended with status 0.
bool run_gnu_tool(const e2e::TempDir& dir, const std::vector<std::string>& command) {
  std::string line = "cd " + shell_words({dir.path()}) + " && " + shell_words(command) +
                     " >gnu.out 2>&1";
  return std::system(line.c_str()) == 0;
}

// Builds the example `source` (with the files it reads, all from
// examples/) in the directory with GNU as, ld (the fixed section script and
// .text at `origin`) and objcopy, as docs/gnu-sections.md gives them, each
// NAME=VALUE of `defines` given to as as --defsym, and returns the image's
// name there; each tool must succeed without a word (a warning would stop
// it: --fatal-warnings).
std::string build_with_gnu(const e2e::TempDir& dir, const std::string& source = "hello_gnu.s",
                           const std::string& origin = HELLO_GNU_ORIGIN,
                           const std::vector<std::string>& files = HELLO_GNU_FILES,
                           const std::vector<std::string>& defines = {}) {
  dir.write(source, read_example(source));
  for (const auto& file : files) dir.write(file, read_example(file));
  const std::string script = std::string(QUILLON_SOURCE_DIR) + "/tests/differential/gnu-sections.ld";
  std::vector<std::string> as = {"mips-linux-gnu-as", "-march=vr4300", "-EB", "-mabi=o64",
                                 "--fatal-warnings"};
  for (const auto& define : defines) {
    as.push_back("--defsym");
    as.push_back(define);
  }
  as.insert(as.end(), {"-o", "gnu.o", source});
  const std::vector<std::vector<std::string>> commands = {
      as,
      {"mips-linux-gnu-ld", "-T", script, "-Ttext=" + origin, "--fatal-warnings", "-o", "gnu.elf",
       "gnu.o"},
      {"mips-linux-gnu-objcopy", "-O", "binary", "gnu.elf", "gnu.z64"},
  };
  for (const auto& command : commands) {
    bool ran = run_gnu_tool(dir, command);
    EXPECT_TRUE(ran) << command[0] << " failed:\n" << dir.read("gnu.out");
    EXPECT_EQ(dir.read("gnu.out"), "") << command[0];
  }
  return "gnu.z64";
}

constexpr const char* NO_GNU_TOOLS =
    "GNU binutils for MIPS are not installed (Debian: binutils-mips-linux-gnu)";

// The GNU-built image is the whole cartridge: the header the source writes
// as data is the one quillon writes for .v64header and the same .romname,
// the image is the 4096 bytes the emulator takes, and it prints every line.
TEST(EmulatorGnu, HelloGnuBuiltByGnuPrintsEveryLine) {
  if (!e2e::gnu_tools_present(true)) GTEST_SKIP() << NO_GNU_TOOLS;
  std::optional<std::string> emulator = find_emulator();
  if (!emulator) GTEST_SKIP() << "mupen64plus is not installed (Debian: mupen64plus-ui-console)";

  e2e::TempDir dir;
  std::string image_name = build_with_gnu(dir);
  std::string image = dir.read(image_name);
  EXPECT_EQ(image.size(), 4096u);

  dir.write("header.asm", "        .v64header\n        .romname \"QUILLON HELLO GNU\"\n");
  e2e::RunResult header_run = e2e::run_quillon(dir, {"header.asm", "header.z64"});
  ASSERT_EQ(header_run.status, 0) << header_run.out;
  std::string header = dir.read("header.z64");
  ASSERT_EQ(header.size(), 64u);
  EXPECT_EQ(e2e::hex(image.substr(0, 64)), e2e::hex(header));

  EmulatorRun run = run_emulator(dir, *emulator, image_name, HELLO_GNU_LINES.size());
  std::string context = "emulator output:\n" + joined(run.output) + "stderr:\n" +
                        dir.read("emulator.err");
  EXPECT_FALSE(run.timed_out) << "no last line after " << EMULATOR_SECONDS << " s\n" << context;
  EXPECT_EQ(run.printed, HELLO_GNU_LINES) << context;
  const std::string crc_line = "Core: CRC: FFFFFFFF FFFFFFFF";
  bool reported = std::find(run.output.begin(), run.output.end(), crc_line) != run.output.end();
  EXPECT_TRUE(reported) << "no line \"" << crc_line << "\"\n" << context;
}

// Once quillon reads GNU syntax, `quillon --syntax gnu --origin 0xA4000000`
// must build the same example into the very image GNU builds, byte for
// byte (so it prints the same lines). Until then quillon refuses the option
// and the test is skipped; any other failure of the run fails it.
TEST(EmulatorGnu, QuillonBuildsTheImageGnuBuilds) {
  if (!e2e::gnu_tools_present(true)) GTEST_SKIP() << NO_GNU_TOOLS;
  e2e::TempDir dir;
  std::string gnu_image = dir.read(build_with_gnu(dir));

  // The source's meaning is GNU's own: the extended language has no part in
  // it, so the run is not repeated with --extended.
  e2e::RunResult run = e2e::run_quillon_default_only(
      dir, {"--syntax", "gnu", "--origin", HELLO_GNU_ORIGIN, "hello_gnu.s", "quillon.z64"});
  if (run.status != 0 && run.out.find("Unknown option >--syntax<") != std::string::npos) {
    GTEST_SKIP() << "this quillon reads no GNU syntax: " << run.out;
  }
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::string image = dir.read("quillon.z64");
  std::optional<size_t> wrong = first_difference(image, gnu_image);
  EXPECT_FALSE(wrong) << "quillon's image (" << image.size() << " bytes) differs from GNU's ("
                      << gnu_image.size() << " bytes) at offset " << *wrong;
}


// --- The other examples in GNU syntax ---------------------------------------

// An example in GNU syntax: its source, the files it reads, the origin it is
// linked at, the NAME=VALUE definitions of its build (--defsym for GNU as,
// --define for quillon) and the lines it prints. Each uses the macros of
// isviewer_gnu.inc; the name of one that defines macros of its own or uses
// repetition or conditional assembly (.irp, .ifdef) ends in "_uses_macros".
struct GnuExample {
  std::string name;
  std::string source;
  std::vector<std::string> files;
  std::string origin;
  std::vector<std::string> defines;
  std::vector<std::string> lines;
};

void PrintTo(const GnuExample& e, std::ostream* os) { *os << e.name; }

// The lines of a text file in examples/, without their line feeds.
std::vector<std::string> example_lines(const std::string& name) {
  std::vector<std::string> lines;
  std::stringstream text(read_example(name));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

const std::vector<std::string> EXCEPTION_LINES = {
    "handler installed at 0x80000180",
    "syscall 0x123",
    "  exception code 0x8",
    "  code in the instruction 0x123",
    "  EPC ok",
    "  registers changed 0x0",
    "teq $zero, $zero, 7",
    "  exception code 0xD",
    "  code in the instruction 0x7",
    "  EPC ok",
    "  registers changed 0x0",
};

// The debug build prints every square and partial sum of 1..8 between the
// two lines of the release build.
std::vector<std::string> debug_lines(bool debug) {
  std::vector<std::string> lines = {debug ? "debug build" : "release build"};
  if (debug) {
    const char* steps[] = {"0x1",  "0x1",  "0x4",  "0x5",  "0x9",  "0xE",  "0x10", "0x1E",
                           "0x19", "0x37", "0x24", "0x5B", "0x31", "0x8C", "0x40", "0xCC"};
    for (size_t i = 0; i < 16; i += 2) {
      lines.push_back(std::string("  square ") + steps[i]);
      lines.push_back(std::string("  sum so far ") + steps[i + 1]);
    }
  }
  lines.push_back("sum of squares 1..8 = 0xCC");
  lines.push_back("done");
  return lines;
}

const std::vector<GnuExample> GNU_EXAMPLES = {
    // The stub at the start of the cartridge copies the program to RDRAM
    // at 0x80001000 (image byte 0x1000), clears .bss and jumps there.
    {"boot", "boot_gnu.s", {"isviewer_gnu.inc"}, "0x80000000", {},
     {"main at 0x80001000", "data word 0xC0FFEE42", "bss words not zero: 0x0",
      "stack word 0x5A5A1234", "boot done"}},
    {"exception_uses_macros", "exception_gnu.s", {"isviewer_gnu.inc"}, "0xA4000000", {},
     EXCEPTION_LINES},
    // The unpacked text is the file the packed one was made from.
    {"lzss", "lzss_gnu.s", {"isviewer_gnu.inc", "lzss_gnu.lz"}, "0xA4000000", {},
     example_lines("lzss_gnu.txt")},
    {"debug_release_uses_macros", "debug_gnu.s", {"isviewer_gnu.inc"}, "0xA4000000", {},
     debug_lines(false)},
    {"debug_debug_uses_macros", "debug_gnu.s", {"isviewer_gnu.inc"}, "0xA4000000", {"DEBUG=1"},
     debug_lines(true)},
};

// Runs the image in the emulator and checks that it prints the example's
// lines, exactly and in order.
void expect_prints(const e2e::TempDir& dir, const std::string& emulator, const std::string& image,
                   const GnuExample& example) {
  EmulatorRun run = run_emulator(dir, emulator, image, example.lines.size());
  std::string context = image + ": emulator output:\n" + joined(run.output) + "stderr:\n" +
                        dir.read("emulator.err");
  EXPECT_FALSE(run.timed_out) << "no last line after " << EMULATOR_SECONDS << " s\n" << context;
  EXPECT_EQ(run.printed, example.lines) << context;
}

class EmulatorGnuExample : public testing::TestWithParam<GnuExample> {};

// GNU binutils build the example into a whole image of 4096 bytes or more
// (the least the emulator opens), and it prints every line.
TEST_P(EmulatorGnuExample, BuiltByGnuPrintsEveryLine) {
  if (!e2e::gnu_tools_present(true)) GTEST_SKIP() << NO_GNU_TOOLS;
  std::optional<std::string> emulator = find_emulator();
  if (!emulator) GTEST_SKIP() << "mupen64plus is not installed (Debian: mupen64plus-ui-console)";
  const GnuExample& example = GetParam();
  e2e::TempDir dir;
  std::string image = build_with_gnu(dir, example.source, example.origin, example.files,
                                     example.defines);
  EXPECT_GE(dir.read(image).size(), 4096u);
  expect_prints(dir, *emulator, image, example);
}

// quillon --syntax gnu builds the very image GNU builds, byte for byte, and
// that image prints every line.
TEST_P(EmulatorGnuExample, QuillonBuildsTheImageGnuBuilds) {
  if (!e2e::gnu_tools_present(true)) GTEST_SKIP() << NO_GNU_TOOLS;
  const GnuExample& example = GetParam();
  e2e::TempDir dir;
  std::string gnu_image = dir.read(build_with_gnu(dir, example.source, example.origin,
                                                  example.files, example.defines));
  std::vector<std::string> args = {"--syntax", "gnu", "--origin", example.origin};
  for (const auto& define : example.defines) {
    args.push_back("--define");
    args.push_back(define);
  }
  args.push_back(example.source);
  args.push_back("quillon.z64");
  e2e::RunResult run = e2e::run_quillon_default_only(dir, args);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  std::string image = dir.read("quillon.z64");
  std::optional<size_t> wrong = first_difference(image, gnu_image);
  EXPECT_FALSE(wrong) << "quillon's image (" << image.size() << " bytes) differs from GNU's ("
                      << gnu_image.size() << " bytes) at offset " << *wrong;

  std::optional<std::string> emulator = find_emulator();
  if (!emulator) GTEST_SKIP() << "mupen64plus is not installed (Debian: mupen64plus-ui-console)";
  expect_prints(dir, *emulator, "quillon.z64", example);
}

INSTANTIATE_TEST_SUITE_P(GnuExamples, EmulatorGnuExample, testing::ValuesIn(GNU_EXAMPLES),
                         [](const auto& info) { return info.param.name; });

// lzss_gnu_pack.py, run on lzss_gnu.txt, makes the very lzss_gnu.lz that
// lzss_gnu.s includes, so the packed file and its source agree.
TEST(EmulatorGnu, LzssPackScriptMakesThePackedFile) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  e2e::TempDir dir;
  dir.write("lzss_gnu.txt", read_example("lzss_gnu.txt"));
  const std::string script = std::string(QUILLON_SOURCE_DIR) + "/examples/lzss_gnu_pack.py";
  ASSERT_TRUE(run_gnu_tool(dir, {"python3", script, "lzss_gnu.txt", "packed.lz"}))
      << dir.read("gnu.out");
  EXPECT_EQ(e2e::hex(dir.read("packed.lz")), e2e::hex(read_example("lzss_gnu.lz")));
}

}  // namespace
