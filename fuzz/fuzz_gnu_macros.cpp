// Fuzzes GNU's macro instructions: random operands (registers, values known
// or known only later, memory operands with or without a base, values at the
// edges of every range) for every macro mnemonic and a few that are not
// macros. A statement is expanded exactly when is_gnu_macro takes it, into
// at least one and at most MACRO_MOST_WORDS words, each the word of some row
// of the instruction table; and as pass 1 sizes a statement by expanding it
// with any value for what is not yet known, the count of words must not
// change when those values change. The same statement expands the same way
// twice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assemble/insn_table.h"
#include "fixture.h"
#include "gnu/macros.h"

namespace {

using gnu::MacroExpansion;
using gnu::MacroOperand;
using gnu::MacroStatement;

constexpr const char* MNEMONICS[] = {
    "move", "b", "bal", "beqz", "bnez", "neg", "negu", "not", "abs", "mul", "j", "jal", "jalr",
    "break", "syscall", "li", "dli", "la", "dla",
    "blt", "ble", "bgt", "bge", "bltu", "bleu", "bgtu", "bgeu",
    "add", "addu", "sub", "subu", "dadd", "daddu", "dsub", "dsubu", "and", "or", "xor", "nor",
    "slt", "sltu",
    "addi", "addiu", "daddi", "daddiu", "slti", "sltiu", "andi", "ori", "xori", "sll", "srl", "sra",
    "dsll", "dsrl", "dsra", "dsll32", "dsrl32", "dsra32",
    "lb", "lbu", "lh", "lhu", "lw", "lwu", "ld", "lwl", "lwr", "ldl", "ldr", "sb", "sh", "sw", "sd",
    "swl", "swr", "sdl", "sdr", "lwc1", "swc1", "ldc1", "sdc1",
    // Not macros, or not in these shapes.
    "sllv", "lui", "beq", "nop", "mult", "jr", "", "li.s",
};
constexpr size_t MNEMONIC_COUNT = sizeof MNEMONICS / sizeof MNEMONICS[0];

// Values at the edges of the ranges the expansions choose by.
constexpr int64_t EDGES[] = {
    0, 1, 2, -1, -2, 31, 32, 63, 0x7fff, 0x8000, -0x8000, -0x8001, 0xffff, 0x10000, 0x12345,
    0x7fffffff, 0x80000000, -0x80000000ll, -0x80000001ll, 0xffffffff, 0x100000000ll,
    0xffff8000, 0x80000400, 0x1ffff, 0x20000, -0x20000, 0x7ffffffffffffffell, INT64_MAX, INT64_MIN,
    static_cast<int64_t>(0xffff000000000000ull), 0x0000ffff00000000ll, 0x00ffffffffffff00ll, 0x123456789abcdef0ll, 3, 5,
};
constexpr size_t EDGE_COUNT = sizeof EDGES / sizeof EDGES[0];

// Reads the input a byte at a time, zeros past its end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  int64_t value() {
    const uint8_t how = byte();
    if (how < 160) {
      // An edge, or one of its neighbours, wrapping at 64 bits.
      const int near = how >= 80 ? byte() % 5 - 2 : 0;
      return static_cast<int64_t>(static_cast<uint64_t>(EDGES[how % EDGE_COUNT]) + static_cast<uint64_t>(near));
    }
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return static_cast<int64_t>(v);
  }
};

MacroOperand read_operand(Reader& in) {
  const uint8_t b = in.byte();
  MacroOperand op;
  op.kind = static_cast<MacroOperand::Kind>(b & 3);
  op.reg = static_cast<uint8_t>((b >> 2) & 31);
  op.has_base = op.kind == MacroOperand::MEMORY && (b & 0x80) != 0;
  if (op.kind == MacroOperand::VALUE || op.kind == MacroOperand::MEMORY) {
    op.known = (in.byte() & 1) != 0;
    op.value = in.value();
  }
  return op;
}

// The fixed bits of every row: a word is some row's when it has them.
struct RowBits {
  uint32_t mask;
  uint32_t bits;
};

std::vector<RowBits> row_bits() {
  std::vector<RowBits> rows;
  for (int r = 0; r < INSN_ROWS; ++r) {
    const char* pattern = insn_rows()[r].pattern;
    RowBits rb{0, 0};
    for (int i = 0; i < 32; ++i) {
      const uint32_t bit = 1u << (31 - i);
      if (pattern[i] == '0' || pattern[i] == '1') rb.mask |= bit;
      if (pattern[i] == '1') rb.bits |= bit;
    }
    rows.push_back(rb);
  }
  return rows;
}

bool same(const MacroExpansion& a, const MacroExpansion& b) {
  if (a.count != b.count || a.messages.size() != b.messages.size()) return false;
  for (int i = 0; i < a.count; ++i) {
    if (a.words[i] != b.words[i]) return false;
  }
  for (size_t i = 0; i < a.messages.size(); ++i) {
    if (a.messages[i].error != b.messages[i].error || a.messages[i].text != b.messages[i].text) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<RowBits> ROWS = row_bits();
  Reader in{data, size};
  const uint8_t which = in.byte();
  const uint8_t shape = in.byte();
  MacroStatement s;
  s.mnemonic = MNEMONICS[which % MNEMONIC_COUNT];
  s.count = shape & 3;
  s.at_available = (shape & 4) == 0;
  s.address = static_cast<uint32_t>(in.value()) & ~((shape & 8) ? 0u : 3u);
  for (int i = 0; i < s.count; ++i) s.operands[i] = read_operand(in);
  // The rest of the input: the values pass 1 might have had for those not
  // yet known.
  int64_t other[3];
  for (int64_t& v : other) v = in.value();

  MacroExpansion out;
  const bool expanded = gnu::expand_gnu_macro(s, out);
  fuzz::expect(expanded == gnu::is_gnu_macro(s), "expanded when is_gnu_macro turns it away, or not");
  if (!expanded) {
    fuzz::expect(out.count == 0 && out.messages.empty(), "a statement turned away left words or messages");
    return 0;
  }
  fuzz::expect(out.count >= 1 && out.count <= gnu::MACRO_MOST_WORDS, "a count of words out of range");
  for (int i = 0; i < out.count; ++i) {
    bool found = false;
    for (const RowBits& r : ROWS) found = found || (out.words[i] & r.mask) == r.bits;
    fuzz::expect(found, "a word of no row of the instruction table");
  }
  for (const gnu::MacroMessage& m : out.messages) fuzz::expect(!m.text.empty(), "an empty message");

  MacroExpansion again;
  gnu::expand_gnu_macro(s, again);
  fuzz::expect(same(out, again), "the same statement expanded two ways");

  // Pass 1's sizing: any values for those not known give the same count.
  for (int64_t stand_in : {int64_t{0}, other[0], other[1], other[2]}) {
    MacroStatement sized = s;
    bool changed = false;
    for (int i = 0; i < s.count; ++i) {
      MacroOperand& op = sized.operands[i];
      if ((op.kind == MacroOperand::VALUE || op.kind == MacroOperand::MEMORY) && !op.known) {
        op.value = stand_in;
        changed = true;
      }
    }
    if (!changed) break;
    MacroExpansion pass1;
    fuzz::expect(gnu::expand_gnu_macro(sized, pass1), "pass 1 turns away what pass 2 expands");
    fuzz::expect(pass1.count == out.count, "pass 1 and pass 2 differ on the count of words");
  }
  return 0;
}
