#include "common/text_buffer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// True when the terminator and the padding after the text are all zero.
bool padded(const TextBuffer& text) {
  for (size_t i = 0; i <= TEXT_PADDING; ++i) {
    if (text.c_str()[text.size() + i] != '\0') return false;
  }
  return true;
}

// Fills the text with a pattern that a lost or shifted byte would break.
std::string fill(TextBuffer& text) {
  std::string pattern(text.size(), '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + i % 23);
  std::memcpy(text.data(), pattern.data(), pattern.size());
  return pattern;
}

TEST(TextBuffer, GrowingKeepsTheBytesAndPadsAfterThem) {
  TextBuffer text;
  ASSERT_TRUE(text.resize(5000));
  const std::string bytes = fill(text);
  // Far beyond the block held, and back below it.
  for (size_t size : {size_t{5000}, size_t{3} << 20, size_t{12000}, size_t{100}}) {
    ASSERT_TRUE(text.resize(size)) << size;
    const size_t kept = std::min(size, bytes.size());
    EXPECT_TRUE(text.view().substr(0, kept) == std::string_view(bytes).substr(0, kept)) << size;
    EXPECT_TRUE(padded(text)) << size;
  }
}

TEST(TextBuffer, GrowingAfterTheFrontWasDroppedKeepsTheRest) {
  TextBuffer text;
  ASSERT_TRUE(text.resize(10000));
  const std::string bytes = fill(text);
  text.drop_front(4000);
  ASSERT_TRUE(text.resize(1 << 20));
  EXPECT_TRUE(text.view().substr(0, 6000) == std::string_view(bytes).substr(4000));
  EXPECT_TRUE(padded(text));
}

TEST(TextBuffer, MovingHandsTheBlockOver) {
  TextBuffer first;
  ASSERT_TRUE(first.resize(300));
  const std::string bytes = fill(first);
  TextBuffer second = std::move(first);
  EXPECT_FALSE(first.holds_memory());
  EXPECT_EQ(first.size(), 0u);
  EXPECT_TRUE(second.view() == bytes);
  TextBuffer third;
  ASSERT_TRUE(third.resize(10));
  third = std::move(second);
  EXPECT_TRUE(third.view() == bytes);
  EXPECT_TRUE(padded(third));
}

}  // namespace

// Sizes whose text, terminator and padding end one byte into a page: every
// byte up to the end of the padding is there to be read and written.
TEST(TextBuffer, SizesEndingJustPastAPageHoldTheirPadding) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  for (size_t pages : {1, 2, 3, 17}) {
    const size_t size = pages * page - TEXT_PADDING;
    TextBuffer text;
    ASSERT_TRUE(text.resize(size)) << size;
    std::memset(text.data(), 'x', size);
    for (size_t i = 0; i <= TEXT_PADDING; ++i) ASSERT_EQ(text.c_str()[size + i], '\0') << size << " " << i;
    // The memory itself reaches past the padding, whatever lies beyond it.
    EXPECT_GE(text.capacity(), size + 1 + TEXT_PADDING) << size;
  }
}
