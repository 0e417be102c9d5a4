/*
 * Checks the tables and tests that sort byte values into sets, each over all 256 values. A set is
 * given by a predicate or by byte classes, reduced by `range_test` to signed bounds plus toggles,
 * and compared with its plain membership list. The block tests then run the same reduced forms
 * over 16 or 32 consecutive byte values and turn the result bits into strings of '0' and '1'. The
 * nibble table tests do the like for groupings of bytes, and two tests expect an exception for
 * input that cannot be reduced.
 */
#include "source/byte_classes.h"

#include "common/cpu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The membership that a range test gives a byte.
bool tested_in(const RangeTest& test, uint8_t byte) {
  // Bounds and toggles are signed, so byte 0x80 counts as -128 and 0xFF as -1. A set of high bytes
  // therefore lies below the ASCII values instead of above them.
  const int value = static_cast<int8_t>(byte);
  bool in = value >= test.low && value <= test.high;
  // A toggle flips the answer for one value: inside the bounds it takes the byte out, outside them
  // it puts the byte in.
  for (int i = 0; i < test.toggles; ++i) in ^= test.toggle[i] == value;
  return in;
}

struct NamedSet {
  const char* name;
  ByteSet set;
};

// The block tests below pick entries by index (5, 7, 8 and 9), so new sets belong at the end.
const NamedSet SETS[] = {
    {"word ends", byte_set([](uint8_t byte) { return !continues_word(byte); })},
    {"separators", class_set(BC_SEP)},
    {"line ends", class_set(BC_NUL, BC_LF)},
    {"string stops", class_set(BC_NUL, BC_LF, BC_QUOTE)},
    {"markers", class_set(BC_RETURN, BC_INCLUDE)},
    {"nothing", byte_set([](uint8_t) { return false; })},
    {"everything", byte_set([](uint8_t) { return true; })},
    {"one byte", byte_set([](uint8_t byte) { return byte == 'x'; })},
    {"from -128", byte_set([](uint8_t byte) { return byte >= 0x80 && byte < 0x90; })},
    {"to 127", byte_set([](uint8_t byte) { return byte >= 0x70 && byte < 0x80; })},
};

TEST(ByteClasses, RangeTestsDescribeTheirSetsExactly) {
  for (const NamedSet& named : SETS) {
    const RangeTest test = range_test(named.set);
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(tested_in(test, static_cast<uint8_t>(byte)), named.set[byte])
          << named.name << " " << byte;
    }
  }
}

TEST(ByteClasses, SetsWithoutAShortRangeTestAreRefused) {
  // Every eighth byte: no range covers them with four toggles.
  const ByteSet spread = byte_set([](uint8_t byte) { return byte % 8 == 0; });
  // Called at run time, a refusal arrives as an exception. In a constexpr initializer like those
  // below, the same refusal would stop compilation.
  EXPECT_ANY_THROW(range_test(spread));
}

#if defined(__SSE2__)
// These objects are template arguments by reference, which needs static storage, and constexpr
// makes their bounds known when the block test is instantiated.
constexpr RangeTest SEPARATORS = range_test(class_set(BC_SEP));
constexpr RangeTest NOTHING = range_test(byte_set([](uint8_t) { return false; }));
constexpr RangeTest ONE = range_test(byte_set([](uint8_t byte) { return byte == 'x'; }));
constexpr RangeTest LOW_END =
    range_test(byte_set([](uint8_t byte) { return byte >= 0x80 && byte < 0x90; }));
constexpr RangeTest HIGH_END =
    range_test(byte_set([](uint8_t byte) { return byte >= 0x70 && byte < 0x80; }));

// The bits that block_bits<T> gives each byte value, sixteen at a time.
template <const RangeTest& T>
std::string block_members() {
  std::string members;
  for (int first = 0; first < 256; first += 16) {
    alignas(16) char block[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<char>(first + i);
    const uint32_t bits = block_bits<T>(load_block(block));
    // Bit i answers for byte i of the block, so the string is indexed by byte value. For 'x'
    // (120), the block starting at 112 must have bit 8 set.
    for (int i = 0; i < 16; ++i) members += (bits >> i & 1) ? '1' : '0';
  }
  return members;
}

std::string set_members(const ByteSet& set) {
  std::string members;
  for (bool in : set) members += in ? '1' : '0';
  return members;
}

// Each shape of range (two bounds, one bound, one byte, none) tested on
// blocks gives the set.
TEST(ByteClasses, BlockTestsGiveTheirSets) {
  EXPECT_EQ(block_members<SEPARATORS>(), set_members(class_set(BC_SEP)));
  EXPECT_EQ(block_members<NOTHING>(), set_members(SETS[5].set));
  EXPECT_EQ(block_members<ONE>(), set_members(SETS[7].set));
  EXPECT_EQ(block_members<LOW_END>(), set_members(SETS[8].set));
  EXPECT_EQ(block_members<HIGH_END>(), set_members(SETS[9].set));
}
#endif

#if defined(QUILLON_AVX2)
constexpr RangeTest MARKS_AND_QUOTES = range_test(byte_set([](uint8_t byte) {
  const ByteClass kind = BYTE_CLASS[byte];
  return kind == BC_QUOTE || kind == BC_RETURN || kind == BC_INCLUDE || byte == '.';
}));

// The bits that wide_block_bits<T> gives each byte value, 32 at a time.
template <const RangeTest& T>
__attribute__((target("avx2"))) std::string wide_block_members() {
  std::string members;
  for (int first = 0; first < 256; first += 32) {
    alignas(32) char block[32];
    for (int i = 0; i < 32; ++i) block[i] = static_cast<char>(first + i);
    const uint32_t bits =
        wide_block_bits<T>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)));
    for (int i = 0; i < 32; ++i) members += (bits >> i & 1) ? '1' : '0';
  }
  return members;
}

// The same shapes tested 32 bytes at a time, and a set of one range with
// toggles, as pass 1 tests for the bytes that stop its skip over lines.
TEST(ByteClasses, WideBlockTestsGiveTheirSets) {
  // This must come before any wide call, since AVX2 instructions fault on a processor without
  // them. The skip also returns from the test.
  if (!cpu_has_wide_blocks()) GTEST_SKIP() << "the processor has no AVX2";
  EXPECT_EQ(wide_block_members<SEPARATORS>(), set_members(class_set(BC_SEP)));
  EXPECT_EQ(wide_block_members<NOTHING>(), set_members(SETS[5].set));
  EXPECT_EQ(wide_block_members<ONE>(), set_members(SETS[7].set));
  EXPECT_EQ(wide_block_members<LOW_END>(), set_members(SETS[8].set));
  EXPECT_EQ(wide_block_members<HIGH_END>(), set_members(SETS[9].set));
  EXPECT_EQ(wide_block_members<MARKS_AND_QUOTES>(),
            set_members(byte_set([](uint8_t byte) {
              const ByteClass kind = BYTE_CLASS[byte];
              return kind == BC_QUOTE || kind == BC_RETURN || kind == BC_INCLUDE || byte == '.';
            })));
}
#endif

// Every byte gets bits of its own group's mask only, and at least one
// unless it is in group 0.
TEST(ByteClasses, NibbleTablesSeparateTheGroups) {
  std::array<uint8_t, 256> by_class{};
  std::array<uint8_t, 256> by_halves{};
  for (int byte = 0; byte < 256; ++byte) {
    by_class[byte] = BYTE_CLASS[byte] == BC_WORD ? 0 : BYTE_CLASS[byte] == BC_SEP ? 1 : 2;
    // Gives groups 0 to 3 from both nibbles: 0x83 has low nibble 3 and its top bit set, so 1 + 2 =
    // 3.
    by_halves[byte] = static_cast<uint8_t>(((byte & 15) < 4 ? 1 : 0) + (byte >= 0x80 ? 2 : 0));
  }
  for (const auto& group : {by_class, by_halves}) {
    const NibbleTables tables = nibble_tables(group);
    for (int byte = 0; byte < 256; ++byte) {
      const uint8_t bits = tables.low[byte & 15] & tables.high[byte >> 4];
      // A group number that the grouping leaves unused must match no byte at all.
      for (int g = 1; g < NibbleTables::MAX_GROUPS; ++g) {
        EXPECT_EQ((bits & tables.mask[g]) != 0, group[byte] == g) << byte << " group " << g;
      }
      // The masks alone would not show a stray bit outside every group, so the whole value is
      // checked.
      if (group[byte] == 0) {
        EXPECT_EQ(bits, 0) << byte;
      }
    }
  }
}

TEST(ByteClasses, GroupingsNeedingMoreThanEightBitsAreRefused) {
  std::array<uint8_t, 256> by_sum{};
  for (int byte = 0; byte < 256; ++byte) {
    // A bit can stand only for low nibbles of one remainder by 4 paired with high nibbles of one
    // remainder. Each group has four such pairings, so groups 1 to 3 need 12 bits.
    by_sum[byte] = static_cast<uint8_t>(((byte & 15) + (byte >> 4)) % 4);
  }
  EXPECT_ANY_THROW(nibble_tables(by_sum));
}

TEST(ByteClasses, WordsEndAtSeparatorsMarkersAndLineEnds) {
  for (int byte = 0; byte < 256; ++byte) {
    // A quote (0x22) is just above the first bound, so it does not end a word that has begun.
    const bool ends = byte <= 0x21 || byte == ',' || byte == ';' || byte >= 200;
    EXPECT_EQ(continues_word(static_cast<uint8_t>(byte)), !ends) << byte;
  }
}

}  // namespace
