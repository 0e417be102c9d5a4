// A step that runs out of memory ends with its failure and the one message,
// also when the console holds text the step printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/memory_guard.h"

namespace {

const std::string NO_MEMORY = "\nMemory allocation not performed!\n";

TEST(GuardMemory, AStepThatHasItsMemoryGivesItsResultAndPrintsNothing) {
  Console console(Console::Mode::Capture);
  EXPECT_EQ(guard_memory(console, [] { return 7; }), std::optional<int>(7));
  EXPECT_EQ(console.captured(), "");
}

TEST(GuardMemory, AStepThatRunsOutOfMemoryGivesNothingAfterTheMessage) {
  const std::vector<std::pair<const char*, void (*)()>> failures = {
      {"an allocation that fails", [] { throw std::bad_alloc(); }},
      {"a size no container holds", [] { std::vector<int>().reserve(SIZE_MAX); }},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.first);
    void (*const fail)() = failure.second;
    Console console(Console::Mode::Capture);
    console.write("before");
    const std::optional<bool> result = guard_memory(console, [&] {
      console.write(" during");
      fail();
      return true;
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(console.captured(), "before during" + NO_MEMORY);
  }
}

TEST(GuardMemory, TextHeldWhenMemoryRunsOutIsPrintedBeforeTheMessage) {
  ::testing::internal::CaptureStdout();
  {
    Console console(Console::Mode::Stdout);
    console.write("kept");
    console.hold();
    console.write(" held");
    guard_memory(console, []() -> int { throw std::bad_alloc(); });
    // The hold has ended: long text goes out at once.
    console.write(std::string(200000, 'z'));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "kept held" + NO_MEMORY + std::string(200000, 'z'));
  }
}

}  // namespace
