/*
 * Checks that a DirectoryLock shuts out other lockers of a directory for as long as it lives,
 * keeps its descriptor from child programs, and holds nothing when the path is no directory. Each
 * test gets a fresh temporary directory; two of them probe it with a non-blocking flock of their
 * own.
 */
#include "driver/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class DirectoryLockTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillon-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Tries to lock the directory through a description of its own.
  int try_lock() const {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -1;
    // flock belongs to the open file description, so this second open conflicts even with a lock
    // held in the same process. errno is read before close can change it.
    const int result = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close(fd);
    return result;
  }

  std::string dir_;
};

TEST_F(DirectoryLockTest, KeepsOthersOutUntilItEnds) {
  {
    DirectoryLock lock(dir_.c_str());
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(try_lock(), EWOULDBLOCK);
  }
  EXPECT_EQ(try_lock(), 0);
}

TEST_F(DirectoryLockTest, DescriptorIsNotHandedToChildPrograms) {
  DirectoryLock lock(dir_.c_str());
  ASSERT_TRUE(lock.held());
  // The lowest descriptors above the standard ones: the lock's is among them.
  bool found = false;
  for (int fd = 3; fd < 64; ++fd) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator; the byte held back keeps the zeroed array terminated.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || fs::path(target) != fs::path(dir_)) continue;
    found = true;
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  if (!found) GTEST_SKIP() << "no /proc/self/fd to find the descriptor";
}

TEST_F(DirectoryLockTest, HoldsNothingWhereNoDirectoryCanBeOpened) {
  std::ofstream(dir_ + "/file") << "x";
  for (const std::string& path : {dir_ + "/none", dir_ + "/file"}) {
    DirectoryLock lock(path.c_str());
    EXPECT_FALSE(lock.held()) << path;
  }
  EXPECT_EQ(try_lock(), 0);
}

}  // namespace
