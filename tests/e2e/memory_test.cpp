// Runs short of memory: the address space of each run is limited so that an
// allocation of one step fails. The step fails there with "Memory allocation
// not performed!", leaving the files that any failure of that step leaves,
// and the run never ends on a signal.
//
// The limits are counted from the least address space in which quillon
// assembles a one-line source here, so they hold for any build of it; each
// source is sized so that the steps before the one under test fit with
// megabytes to spare and that step falls short by as much.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr long KIB = 1024;
constexpr long MIB = 1024 * KIB;

// The least address space, to 16 KiB, in which a one-line source
// assembles; found once.
long base_address_space() {
  static const long base = [] {
    long low = 1 * MIB;    // too little for quillon to start
    long high = 256 * MIB; // plenty
    while (high - low > 16 * KIB) {
      const long middle = (low + high) / 2;
      e2e::TempDir dir;
      dir.write("main.asm", " nop\n");
      (e2e::run_quillon_in_memory(dir, {"main.asm"}, middle).status == 0 ? high : low) = middle;
    }
    return high;
  }();
  return base;
}

bool sanitized() { return QUILLON_E2E_SANITIZED; }

const std::string NO_MEMORY = "\nMemory allocation not performed!\n";

std::string labels(int count, int length) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    text += "l" + std::string(static_cast<size_t>(length) - 1 - name.size(), 'x') + name + ":\n";
  }
  return text;
}

std::string repeated(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

struct ShortCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args = {"main.asm"};
  long above_base = 0;  // the run's address space beyond the base
  std::string out;
  std::vector<std::string> left = {};  // every entry of the directory after the run
  std::string work_file = {};          // what ~0.tmp holds, when left
};

TEST(ShortOfMemory, EachStepFailsAsItsOtherFailuresDo) {
  if (sanitized()) {
    GTEST_SKIP() << "the sanitizer runtime reserves more address space than the limits leave";
  }
  const std::string pass1 = e2e::heading("main.asm") + "\nPass1 ";
  const std::string passes = e2e::clean_run("main.asm");
  const std::vector<ShortCase> cases = {
      {.name = "copying the source into the work file: nothing left behind",
       .files = {{"main.asm", repeated(" nop\n", 400000)}},
       // Too little for the copy's block of a megabyte.
       .above_base = 256 * KIB,
       .out = e2e::heading("main.asm") + NO_MEMORY,
       .left = {"main.asm"}},
      {.name = "pass 1 reading a large include file: the work file as far as it got",
       .files = {{"main.asm", ".include \"a.inc\"\n.include \"big.inc\"\n nop\n"},
                 {"a.inc", " nop\n"}},
       .above_base = 8 * MIB,
       .out = pass1 + "\nInclude File: a.inc\nInclude File: big.inc" + NO_MEMORY + "\n",
       .left = {"a.inc", "big.inc", "main.asm", "~0.tmp"},
       .work_file = "\xC8 nop\n\x01\n.include \"big.inc\"\n nop\n"},
      {.name = "pass 2 defining many labels: the work file removed",
       .files = {{"main.asm", labels(100000, 8)}},
       .args = {"--extended", "main.asm"},
       .above_base = 8 * MIB,
       .out = pass1 + "ok!\nPass2 " + NO_MEMORY + "\n",
       .left = {"main.asm"}},
      {.name = "pass 2 after messages held for a second walk: the messages come first",
       .files = {{"main.asm", ".v64header\n.v64header\n" + labels(100000, 8)}},
       .args = {"--extended", "main.asm"},
       .above_base = 8 * MIB,
       .out = pass1 + "ok!\nPass2 \nmain.asm: Multiple header statement ignored in line 2!" +
              NO_MEMORY + "\n",
       .left = {"main.asm"}},
      {.name = "pass 3 noting the statements of a listing: the body file left",
       .files = {{"main.asm", repeated(" nop\n", 200000)}},
       .args = {"main.asm", "--listing", "main.lst"},
       .above_base = 12 * MIB,
       .out = e2e::heading("main.asm") + "\nListing File:    main.lst\nPass1 ok!\nPass2 ok!\nPass3 " +
              NO_MEMORY + "\n",
       .left = {"main.asm", "~1.tmp"}},
      {.name = "the symbol file: the build aborted and the image removed",
       // The file's text is built whole, its buffer doubling past what the
       // passes needed for the text and its labels.
       .files = {{"main.asm", labels(40000, 200)}},
       .args = {"--extended", "main.asm", "--symbols", "main.sym"},
       .above_base = 29 * MIB + 512 * KIB,
       .out = e2e::heading("main.asm") + "\nSymbol File:     main.sym\nPass1 ok!\nPass2 ok!\nPass3 ok!" +
              NO_MEMORY + "\nBuild Aborted!\n",
       .left = {"main.asm"}},
      {.name = "the checksum reading the image back: the build aborted and the image removed",
       .files = {{"main.asm", ".v64header\n.wantsize $1000000\n nop\n"}},
       .args = {"main.asm", "--checksum"},
       .above_base = 8 * MIB,
       .out = passes + "\nBuilding Header......ok!" + NO_MEMORY + "\nBuild Aborted!\n",
       .left = {"main.asm"}},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    // Far larger than any limit here; its blocks hold nothing, so it costs no time.
    if (c.name.find("include") != std::string::npos) {
      dir.write("big.inc", "");
      fs::resize_file(dir.at("big.inc"), 1024 * MIB);
    }
    const e2e::RunResult run =
        e2e::run_quillon_in_memory(dir, c.args, base_address_space() + c.above_base);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), c.left);
    if (!c.work_file.empty()) {
      EXPECT_EQ(e2e::hex(dir.read("~0.tmp")), e2e::hex(c.work_file));
    }
  }
}

}  // namespace
