// The console: formatted text of any length arrives whole, and text printed
// while the console is held can be taken back before it reaches standard
// output.
#include <gtest/gtest.h>

#include <string>

#include "common/console.h"

namespace {

// Texts around the size of the console's own formatting buffer, and far past it.
class ConsoleLength : public ::testing::TestWithParam<size_t> {};

TEST_P(ConsoleLength, FormattedTextArrivesWhole) {
  Console console(Console::Mode::Capture);
  std::string text(GetParam(), 'x');
  text.back() = 'y';
  console.print("<%s>", text.c_str());
  EXPECT_EQ(console.captured(), "<" + text + ">");
}

INSTANTIATE_TEST_SUITE_P(Lengths, ConsoleLength,
                         ::testing::Values(1, 508, 509, 510, 511, 512, 4000));

TEST(Console, HeldTextTakenBackNeverReachesStandardOutput) {
  ::testing::internal::CaptureStdout();
  {
    Console console(Console::Mode::Stdout);
    console.print("kept");
    console.hold();
    const size_t mark = console.pending_size();
    // More than the console ever keeps before it hands text on.
    console.write(std::string(200000, 'z'));
    console.truncate(mark);
    console.release();
    console.print(" and after");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "kept and after");
}

TEST(Console, UnheldTextReachesStandardOutputOnceItIsLong) {
  ::testing::internal::CaptureStdout();
  Console console(Console::Mode::Stdout);
  console.write(std::string(200000, 'z'));
  EXPECT_EQ(::testing::internal::GetCapturedStdout().size(), 200000u);
}

}  // namespace
