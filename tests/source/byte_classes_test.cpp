/*
 * Checks that range_test turns a set of bytes into an equivalent RangeTest, a signed range plus a
 * few single bytes whose membership is flipped. tested_in evaluates such a test one byte at a time
 * as a plain model, while block_members runs block_bits on sixteen bytes at once where SSE2 is
 * available. Both are compared with the set for all 256 byte values.
 */
#include "source/byte_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The membership that a range test gives a byte.
bool tested_in(const RangeTest& test, uint8_t byte) {
  // The bounds are signed, as SSE2 byte comparisons are: 80 to 8F stand for -128 to -113 and sort
  // below 00.
  const int value = static_cast<int8_t>(byte);
  bool in = value >= test.low && value <= test.high;
  // A toggle flips the result, so it takes a byte inside the range out and brings one outside the
  // range in.
  for (int i = 0; i < test.toggles; ++i) in ^= test.toggle[i] == value;
  return in;
}

struct NamedSet {
  const char* name;
  ByteSet set;
};

// BlockTestsGiveTheirSets picks entries by index (5, 7, 8 and 9), so new sets belong at the end.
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
    // An int counter, because a uint8_t would wrap to 0 after 255 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(tested_in(test, static_cast<uint8_t>(byte)), named.set[byte])
          << named.name << " " << byte;
    }
  }
}

TEST(ByteClasses, SetsWithoutAShortRangeTestAreRefused) {
  // Every eighth byte: no range covers them with four toggles.
  const ByteSet spread = byte_set([](uint8_t byte) { return byte % 8 == 0; });
  EXPECT_ANY_THROW(range_test(spread));
}

#if defined(__SSE2__)
// Evaluated at compile time, where the throw for an unsuitable set becomes a compile error. They
// stand at namespace scope because a template argument taken by reference needs static storage.
constexpr RangeTest SEPARATORS = range_test(class_set(BC_SEP));
constexpr RangeTest NOTHING = range_test(byte_set([](uint8_t) { return false; }));
constexpr RangeTest ONE = range_test(byte_set([](uint8_t byte) { return byte == 'x'; }));
constexpr RangeTest LOW_END =
    range_test(byte_set([](uint8_t byte) { return byte >= 0x80 && byte < 0x90; }));
constexpr RangeTest HIGH_END =
    range_test(byte_set([](uint8_t byte) { return byte >= 0x70 && byte < 0x80; }));
// A set of one range with toggles, as pass 1 tests for the bytes that stop
// its skip over lines.
constexpr RangeTest MARKS_AND_QUOTES = range_test(byte_set([](uint8_t byte) {
  const ByteClass kind = BYTE_CLASS[byte];
  return kind == BC_QUOTE || kind == BC_RETURN || kind == BC_INCLUDE || byte == '.';
}));

// The bits that block_bits<T> gives each byte value, sixteen at a time.
template <const RangeTest& T>
std::string block_members() {
  std::string members;
  for (int first = 0; first < 256; first += 16) {
    alignas(16) char block[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<char>(first + i);
    const uint32_t bits = block_bits<T>(load_block(block));
    // Bit i belongs to byte i of the block, so the string lists the values in ascending order, the
    // same form as set_members.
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
  EXPECT_EQ(block_members<MARKS_AND_QUOTES>(),
            set_members(byte_set([](uint8_t byte) {
              // Repeats the condition behind MARKS_AND_QUOTES; the two must change together.
              const ByteClass kind = BYTE_CLASS[byte];
              return kind == BC_QUOTE || kind == BC_RETURN || kind == BC_INCLUDE || byte == '.';
            })));
}
#endif

TEST(ByteClasses, WordsEndAtSeparatorsMarkersAndLineEnds) {
  for (int byte = 0; byte < 256; ++byte) {
    // 200 is C8, the lowest marker value used here; 128 to 199 continue a word, and so does a
    // quote, 22.
    const bool ends = byte <= 0x21 || byte == ',' || byte == ';' || byte >= 200;
    EXPECT_EQ(continues_word(static_cast<uint8_t>(byte)), !ends) << byte;
  }
}

}  // namespace
