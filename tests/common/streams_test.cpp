#include "common/streams.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_size_limit.h"

TEST(WriteStream, FullDeviceFailsAtClose) {
  WriteStream out;
  ASSERT_TRUE(out.open("/dev/full"));
  EXPECT_TRUE(out.put(1));
  EXPECT_FALSE(out.close());
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Opening a second file first finishes the one that is open, with every
// byte written to it.
TEST(WriteStream, OpeningAnotherFileFinishesTheFirst) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillon-reopen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string first = (dir / "first").string();
  const std::string second = (dir / "second").string();
  WriteStream out;
  ASSERT_TRUE(out.open(first));
  ASSERT_TRUE(out.write("one", 3));
  ASSERT_TRUE(out.open(second));
  ASSERT_TRUE(out.write("two", 3));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(slurp(first), "one");
  EXPECT_EQ(slurp(second), "two");
  std::filesystem::remove_all(dir);
}

// Writing a file over leaves what emptying it and writing would leave.
TEST(WriteStream, WritingOverEndsAsEmptyingFirst) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillon-streams-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "over").string();
  struct Case {
    const char* held;  // nullptr: no file yet
    std::string written;
  };
  const Case cases[] = {{"a much longer text than the new one", "short"},
                        {"tiny", "a text longer than the old one"},
                        {"same", "SAME"},
                        {"something", ""},
                        {nullptr, "new file"},
                        {"buffered", std::string(200000, 'z')}};
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (c.held) spill(path, c.held);
    WriteStream out;
    ASSERT_TRUE(out.open_over(path));
    EXPECT_TRUE(out.write(c.written.data(), c.written.size()));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(slurp(path), c.written) << (c.held ? c.held : "(none)");
  }
  std::filesystem::remove_all(dir);
  // A device is written to and not cut.
  WriteStream null;
  ASSERT_TRUE(null.open_over("/dev/null"));
  EXPECT_TRUE(null.put(1));
  EXPECT_TRUE(null.close());
  WriteStream full;
  ASSERT_TRUE(full.open_over("/dev/full"));
  EXPECT_TRUE(full.put(1));
  EXPECT_FALSE(full.close());
}

// A write over a longer file that fails part way leaves only what was
// written, as emptying the file first would.
TEST(WriteStream, FailedWriteOverLeavesOnlyWhatWasWritten) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillon-streams-limit-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "over").string();
  spill(path, std::string(300000, 'o'));
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  WriteStream out;
  bool opened = out.open_over(path);
  const std::string bytes(200000, 'n');
  const bool wrote = opened && out.write(bytes.data(), bytes.size());
  const bool closed = out.close();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(wrote && closed);
  const std::string left = slurp(path);
  EXPECT_LE(left.size(), 100000u);
  EXPECT_EQ(left, std::string(left.size(), 'n'));
  std::filesystem::remove_all(dir);
}

// A block larger than the buffer, written after a few bytes that wait in
// it, goes out behind them with every byte in its place; on a device that
// refuses it, the failure is reported.
TEST(WriteStream, LargeBlockAfterBufferedBytes) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillon-streams-large-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "large").string();
  const size_t BUFFER = 1 << 16;
  struct Case {
    size_t before;  // bytes put one by one first
    size_t block;   // bytes of the block written next
  };
  const Case cases[] = {{3, BUFFER + 1}, {3, 200000}, {1, 3 * BUFFER}, {BUFFER - 1, BUFFER + 2},
                        {BUFFER, BUFFER + 1}, {5, BUFFER - 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.block));
    std::string bytes(c.before + c.block, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    for (const bool over : {false, true}) {
      std::filesystem::remove(path);
      if (over) spill(path, std::string(500000, 'o'));
      WriteStream out;
      ASSERT_TRUE(over ? out.open_over(path) : out.open(path));
      for (size_t i = 0; i < c.before; ++i) ASSERT_TRUE(out.put(static_cast<uint8_t>(bytes[i])));
      EXPECT_TRUE(out.write(bytes.data() + c.before, c.block));
      EXPECT_TRUE(out.close());
      EXPECT_TRUE(slurp(path) == bytes) << (over ? "written over" : "new file");
    }
    WriteStream full;
    ASSERT_TRUE(full.open("/dev/full"));
    for (size_t i = 0; i < c.before; ++i) full.put(static_cast<uint8_t>(bytes[i]));
    const bool wrote = full.write(bytes.data() + c.before, c.block);
    EXPECT_FALSE(full.close() && wrote);
    EXPECT_TRUE(full.failed());
  }
  std::filesystem::remove_all(dir);
}

// A stream that gives the file reserved space only for bytes its caller keeps fails
// at the same write as an ordinary stream, and ends with the same file once
// it has handed the kept bytes over: after a failure at once, else when
// asked to. Until then the file is as long as the bytes but need not hold
// them.
TEST(WriteStream, ReservedSpaceOnlyFailsAndEndsAsWritingDoes) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillon-streams-reserved-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string plain = (dir / "plain").string();
  const std::string reserved = (dir / "reserved").string();
  struct Case {
    const char* name;
    rlim_t limit;
    std::vector<size_t> writes;  // sizes of the blocks written in turn
  };
  const Case cases[] = {
      {"no limit", RLIM_INFINITY, {10, 70000, 5, 300000, 1}},
      {"limit met at the close", 4096, {1000, 2000, 3000}},
      {"limit met by a full buffer", 100000, {60000, 60000, 10}},
      {"limit met by a direct write", 100000, {10, 250000, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t total = 0;
    for (size_t n : c.writes) total += n;
    TextBuffer kept;
    ASSERT_TRUE(kept.resize(total));
    for (size_t i = 0; i < total; ++i) kept.data()[i] = static_cast<char>('a' + i * 7 % 26);
    struct Result {
      std::vector<bool> writes;
      bool closed = false;
    } results[2];
    for (int mode = 0; mode < 2; ++mode) {
      const std::string& path = mode == 0 ? plain : reserved;
      std::filesystem::remove(path);
      FileSizeLimit limit(c.limit);
      WriteStream out;
      ASSERT_TRUE(out.open_over(path));
      if (mode == 1) out.reserve_space_only(kept);
      size_t at = 0;
      for (size_t n : c.writes) {
        results[mode].writes.push_back(out.write(kept.data() + at, n));
        at += n;
      }
      if (mode == 1 && c.limit == RLIM_INFINITY) {
        EXPECT_TRUE(out.flush());
        EXPECT_TRUE(out.holds_reserved_space());
        EXPECT_EQ(std::filesystem::file_size(path), total);
        EXPECT_TRUE(out.hand_over_kept());
      }
      results[mode].closed = out.close();
    }
    EXPECT_EQ(results[1].writes, results[0].writes);
    EXPECT_EQ(results[1].closed, results[0].closed);
    EXPECT_EQ(slurp(reserved), slurp(plain));
  }
  std::filesystem::remove_all(dir);
}
