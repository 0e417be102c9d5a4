/*
 * Runs the file copying, reading, sizing and opening functions against real files, and checks
 * their status, the bytes left on disk and the text printed to the console. Each test gets a fresh
 * directory from the fixture, writes its inputs there and reads results back through separate
 * stream helpers, so the code under test does not check itself. Failures are provoked with missing
 * paths, directories, devices and lowered process limits. Those limits belong to the whole
 * process, so each is held by a scoped object whose block closes before the results are checked.
 */
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/file_size_limit.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

class Files : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("quillon-files-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const char* name) { return (dir_ / name).string(); }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so
  // the bytes are in the file before the next line runs.
  void put(const char* name, const std::string& bytes) {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so this cannot tell a missing file from
  // an empty one; tests that need the difference ask fs::exists.
  std::string get(const char* name) {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// While it lives, the process can open no further file: its limit on open
// files is lowered to the lowest free descriptor. Unlike permissions, this
// binds root too.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // open takes the lowest free number. With 0 to 4 in use it gives 5, and a limit of 5 then
    // allows just the numbers below 5, which are taken.
    const int free_fd = ::open("/dev/null", O_RDONLY);
    ::close(free_fd);
    // The copy keeps the hard limit as it was; an unprivileged process could not raise a lowered
    // one again in the destructor.
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(free_fd);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(Files, CopyKeepsEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  put("src", bytes);
  CopyReport report;
  EXPECT_EQ(copy_file(at("src"), at("dst"), &report), ST_OK);
  EXPECT_EQ(get("dst"), bytes);
  EXPECT_TRUE(report.saw_nul);
  EXPECT_FALSE(report.write_failed);
}

// A copy onto the source itself leaves every byte in place, and still sees
// a NUL byte in it.
TEST_F(Files, CopyOntoItselfKeepsTheBytesAndSeesANul) {
  // The length is given because construction from the bare literal would stop at the NUL and leave
  // "ab".
  const std::string bytes("ab\0cd", 5);
  put("src", bytes);
  // The second spelling has an extra "." component, so comparing the path strings would not show
  // that both name one file.
  for (const std::string& to : {at("src"), (dir_ / "." / "src").string()}) {
    CopyReport report;
    EXPECT_EQ(copy_file(at("src"), to, &report), ST_OK) << to;
    EXPECT_EQ(get("src"), bytes) << to;
    EXPECT_TRUE(report.saw_nul) << to;
    EXPECT_FALSE(report.write_failed) << to;
  }
  put("plain", "abc");
  CopyReport report;
  EXPECT_EQ(copy_file(at("plain"), at("plain"), &report), ST_OK);
  EXPECT_FALSE(report.saw_nul);
  EXPECT_EQ(get("plain"), "abc");
}

TEST_F(Files, CopyOfMissingSourceCreatesNothing) {
  EXPECT_EQ(copy_file(at("nothing"), at("dst")), ST_FAIL);
  EXPECT_FALSE(fs::exists(at("dst")));
}

TEST_F(Files, CopyOfDirectoryFails) {
  fs::create_directory(at("sub"));
  EXPECT_EQ(copy_file(at("sub"), at("dst")), ST_FAIL);
  EXPECT_FALSE(fs::exists(at("dst")));
}

TEST_F(Files, CopyToFullDeviceReportsWriteFailure) {
  put("src", std::string(100000, 'x'));
  CopyReport report;
  EXPECT_EQ(copy_file(at("src"), "/dev/full", &report), ST_FAIL);
  EXPECT_TRUE(report.write_failed);
}

// A kept copy into an ordinary file reserves the file's space and leaves the
// bytes to its caller; where no space can be reserved (a device, a size beyond the
// file-size limit) the bytes are written and their failure reported.
TEST_F(Files, KeptCopyReservesOrWrites) {
  const std::string text(100000, 'x');
  put("src", text);
  struct Destination {
    const char* name;
    std::string path;
    rlim_t limit;
    Status status;
    bool reserved;
    bool write_failed;
  };
  const Destination cases[] = {
      {"ordinary file", at("dst"), RLIM_INFINITY, ST_OK, true, false},
      {"full device", "/dev/full", RLIM_INFINITY, ST_FAIL, false, true},
      {"beyond the file-size limit", at("dst"), 4096, ST_FAIL, false, true},
  };
  for (const Destination& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves a file here that the last case would otherwise find.
    fs::remove(at("dst"));
    TextBuffer kept;
    CopyReport report;
    Status status;
    {
      FileSizeLimit limit(c.limit);
      status = copy_file_keeping(at("src"), c.path, kept, 16, &report);
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(report.reserved, c.reserved);
    EXPECT_EQ(report.write_failed, c.write_failed);
    // What a failed copy leaves in the buffer or at the destination is not checked.
    if (c.status != ST_OK) continue;
    // The 16 is the space asked for in front of the text, so the file's bytes start at offset 16.
    EXPECT_EQ(std::string(kept.data() + 16, kept.size() - 16), text);
    // Reserved space reads as zeros at full length: 100000 NULs until the caller writes the text.
    EXPECT_EQ(get("dst"), std::string(text.size(), '\0'));
  }
}

TEST_F(Files, FileSizeFindsOrdinaryFilesOnly) {
  put("five", "12345");
  fs::create_directory(at("sub"));
  EXPECT_EQ(file_size(at("five")), 5);
  EXPECT_EQ(file_size(at("sub")), std::nullopt);
  EXPECT_EQ(file_size(at("none")), std::nullopt);
  EXPECT_EQ(file_size("/dev/null"), std::nullopt);
}

TEST_F(Files, ReadWholeFileReadsAnySize) {
  std::string big(3 << 20, 'q');
  // One differing byte makes position count; with equal bytes throughout, only the length would be
  // compared.
  big[70000] = 'z';
  put("big", big);
  TestState t;
  std::string text;
  ASSERT_TRUE(read_whole_file(t.s, at("big"), text));
  EXPECT_EQ(text, big);
  EXPECT_EQ(text.c_str()[text.size()], '\0');
  EXPECT_EQ(t.out(), "");
}

TEST_F(Files, ReadWholeFileNamesMissingFile) {
  TestState t;
  std::string text;
  EXPECT_FALSE(read_whole_file(t.s, at("none"), text));
  EXPECT_EQ(t.out(), "\nFile >" + at("none") + "< not found!\n");
}

TEST_F(Files, ReadWholeFileNamesUnreadableFile) {
  // Root can open a file of mode 0, so the failure expected below would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  put("locked", "abc");
  ::chmod(at("locked").c_str(), 0);
  TestState t;
  std::string text;
  EXPECT_FALSE(read_whole_file(t.s, at("locked"), text));
  EXPECT_EQ(t.out(), "\nFile >" + at("locked") + "< open not performed!\n");
}

TEST_F(Files, LoadWholeFilePlacesTheBytesAfterTheReservedSpace) {
  std::string bytes(100000, 'x');
  bytes[0] = 'a';
  bytes.back() = 'z';
  put("text", bytes);
  TextBuffer text;
  ASSERT_TRUE(load_whole_file(at("text"), text, 4096));
  ASSERT_EQ(text.size(), 4096 + bytes.size());
  // A plain comparison keeps a mismatch from printing both 100000-byte strings.
  EXPECT_TRUE(text.view().substr(4096) == bytes);
  // The scanner reads past the end in blocks: the terminator and padding are zero.
  for (size_t i = 0; i <= TEXT_PADDING; ++i) EXPECT_EQ(text.c_str()[text.size() + i], '\0') << i;
}

TEST_F(Files, LoadWholeFileLeavesTheTextWhenItCannotRead) {
  fs::create_directory(at("sub"));
  TextBuffer text;
  ASSERT_TRUE(text.resize(3));
  std::memcpy(text.data(), "old", 3);
  for (const char* name : {"none", "sub"}) {
    EXPECT_FALSE(load_whole_file(at(name), text, 16)) << name;
    EXPECT_EQ(text.view(), "old") << name;
  }
  // The device can be opened but is not an ordinary file, and it too leaves the old text alone.
  EXPECT_FALSE(load_whole_file("/dev/null", text));
  EXPECT_EQ(text.view(), "old");
}

TEST_F(Files, OpenForWritingNamesThePath) {
  TestState t;
  WriteStream out;
  EXPECT_FALSE(open_for_writing(t.s, at("no/such/dir"), out));
  EXPECT_EQ(t.out(), "\nCould not open >" + at("no/such/dir") + "< for writing!");
  EXPECT_TRUE(open_for_writing(t.s, at("fine"), out));
  EXPECT_TRUE(out.close());
}

// A file that is there but cannot be opened stops the read with one message.
TEST_F(Files, ReadWholeFileNamesFileItCannotOpen) {
  put("there", "abc");
  TestState t;
  // The old text shows that a failed read empties the string, where load_whole_file keeps its
  // buffer.
  std::string text = "old";
  bool read = true;
  {
    NoFreeDescriptors none;
    read = read_whole_file(t.s, at("there"), text);
  }
  EXPECT_FALSE(read);
  EXPECT_EQ(text, "");
  EXPECT_EQ(t.out(), "\nFile >" + at("there") + "< open not performed!\n");
}

TEST_F(Files, OpenForRewritingNamesFileItCannotOpen) {
  put("there", "abc");
  TestState t;
  WriteStream out;
  bool opened = true;
  {
    // The guard must be gone before get() below, which needs a descriptor of its own.
    NoFreeDescriptors none;
    opened = open_for_rewriting(t.s, at("there"), out);
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(t.out(), "\nCould not open >" + at("there") + "< for writing!");
  // The failed open has not truncated the file.
  EXPECT_EQ(get("there"), "abc");
}

}  // namespace
