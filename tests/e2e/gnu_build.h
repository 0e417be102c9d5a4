// What the end-to-end tests of --syntax gnu share: GNU's build of a source
// (as, ld with the fixed section script, objcopy -O binary) and the check
// that quillon builds the very same image.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/gnu_words.h"
#include "e2e/harness.h"

namespace e2e {

// GNU as as --syntax gnu reads: the VR4300, big-endian, the o64 ABI.
inline const std::string GNU_AS = "mips-linux-gnu-as -march=vr4300 -EB -mabi=o64";

// The fixed section script of the GNU builds.
inline std::string gnu_section_script() {
  return std::string(QUILLON_SOURCE_DIR) + "/tests/differential/gnu-sections.ld";
}

// The image GNU builds in the directory: `assemble`, a shell command run
// there, writes the object prog.o, which ld links with .text at `origin`
// and objcopy turns into the image. "" when a tool failed; the files made
// on the way are removed.
inline std::string gnu_image(const TempDir& dir, const std::string& assemble,
                             const std::string& origin = "0x80000400") {
  const std::string cd = "cd '" + dir.path() + "' && ";
  const std::string cmd = cd + assemble + " && mips-linux-gnu-ld -T '" + gnu_section_script() +
                          "' -Ttext=" + origin +
                          " -o prog.elf prog.o && mips-linux-gnu-objcopy -O binary prog.elf gnu.bin";
  const bool built = std::system(cmd.c_str()) == 0;
  const std::string image = built ? dir.read("gnu.bin") : "";
  std::system((cd + "rm -f prog.o prog.elf gnu.bin").c_str());
  return image;
}

// quillon run with `args` in the directory (which write the image q.bin)
// succeeds without a word on standard error, writes the bytes of `expected`
// and leaves no temporary file.
inline void expect_quillon_image(const TempDir& dir, const std::vector<std::string>& args,
                                 const std::string& expected) {
  ASSERT_FALSE(expected.empty()) << "GNU refused the source";
  const RunResult r = run_quillon(dir, args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(dir.read("q.bin")), hex(expected));
  EXPECT_FALSE(dir.exists("~0.tmp"));
  EXPECT_FALSE(dir.exists("~1.tmp"));
}

}  // namespace e2e
