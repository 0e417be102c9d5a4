// Pass 2 places again the word of an instruction that pass 1 knew whole;
// a word that the addresses or a symbol defined further down decide is
// encoded again, with the values pass 2 knows.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace {

using namespace e2e;

TEST(GnuReplay, WordsThatPassOneCouldNotKnowAreEncodedAgain) {
  struct Row {
    const char* name;
    const char* source;
    const char* words;  // the image, as the GNU tools write it
    const char* err;    // and their messages
  };
  const Row rows[] = {
      // A constant defined below its use is 0 in pass 1.
      {"later constant", "\tteqi $t1,LATER\nLATER = 8\n", "052c0008" "00000000" "00000000" "00000000", ""},
      // A jump's target field is 0 in pass 1 even for a number.
      {"jumps to numbers", "\tj 0x80000410\n\tjal 0x80000400+8\n\tnop\n",
       "08000104" "0c000102" "00000000" "00000000", ""},
      // Registers and numbers only: the word is pass 1's.
      {"whole words", "\taddu $2,$3,$4\n\tsll $5,$6,0x1f\n\tlw $t0,-4($sp)\n\tjr $31\n\tnop\n",
       "00641021" "00062fc0" "8fa8fffc" "03e00008" "00000000" "00000000" "00000000" "00000000", ""},
      // An instruction that no macro names still gives the warnings of
      // its operands' values, once, the first of its mnemonic and those
      // after it alike.
      {"operand warnings", "\tlui $t0,8*\n\tlui $t0,1\n\tlui $t0,8*\n\tteqi $t1,8*\n",
       "3c080000" "3c080001" "3c080000" "052c0000",
       "r.s: Assembler messages:\n"
       "r.s:2: Warning: missing operand; zero assumed\n"
       "r.s:4: Warning: missing operand; zero assumed\n"
       "r.s:5: Warning: missing operand; zero assumed\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.write("r.s", std::string("\t.set noreorder\n") + row.source);
    const RunResult r = run_quillon(dir, {"--syntax", "gnu", "r.s", "out.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(hex(dir.read("out.bin")), hex(unhex(row.words)));
  }
}

}  // namespace
