#include "driver/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

TEST_F(DirectoryLockTest, ReadableDirectoryGetsNoLockFile) {
  {
    DirectoryLock lock(dir_.c_str());
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(fs::exists(fs::path(dir_) / DirectoryLock::LOCK_FILE_NAME));
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A directory that may be entered and written but not read (mode 0333) is
// locked through a file in it, which stays. Permissions do not bind root,
// so the lock is taken in a child process that runs as another user where
// the tests run as root.
TEST_F(DirectoryLockTest, UnreadableDirectoryIsLockedThroughALockFileThatStays) {
  const fs::path lock_file = fs::path(dir_) / DirectoryLock::LOCK_FILE_NAME;
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0333), 0);
  // Nothing buffered is handed to the child, which ends through exit.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    char answer = 'n';
    {
      DirectoryLock lock(dir_.c_str());
      if (lock.held()) answer = 'y';
      // Says whether it holds the lock, then keeps it until told to end.
      if (::write(from_child[1], &answer, 1) != 1) ::_exit(3);
      char go;
      if (::read(to_child[0], &go, 1) != 1) ::_exit(3);
    }
    // exit, not _exit: a build that counts what runs writes its record.
    std::exit(0);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  char answer = 0;
  const bool answered = ::read(from_child[0], &answer, 1) == 1;
  // While the child holds it, the lock file cannot be locked by others.
  int locked_by_child = -1;
  if (answered && answer == 'y') {
    const int fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      locked_by_child = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
      ::close(fd);
    }
  }
  const char go = 'g';
  EXPECT_EQ(::write(to_child[1], &go, 1), 1);
  ::close(to_child[1]);
  ::close(from_child[0]);
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  ::chmod(dir_.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(wstatus));
  if (WEXITSTATUS(wstatus) == 2) GTEST_SKIP() << "no other user to run as";
  ASSERT_EQ(WEXITSTATUS(wstatus), 0);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, 'y') << "no lock held";
  EXPECT_EQ(locked_by_child, EWOULDBLOCK);
  // The lock file is left, readable by every user, and is free again.
  struct stat info;
  ASSERT_EQ(::stat(lock_file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0444, 0444u);
  EXPECT_EQ(info.st_size, 0);
  const int fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  // A lock file that is there already serves again.
  {
    DirectoryLock lock(dir_.c_str());
    EXPECT_TRUE(lock.held());
  }
  EXPECT_TRUE(fs::exists(lock_file));
}

// A wait for the lock that a signal interrupts goes on waiting, and the
// lock is had once the other holder lets go. The signals come while the
// waiting thread sits in flock, which a handler without SA_RESTART makes
// fail with EINTR.
std::atomic<int> interruptions{0};

void count_interruption(int) { interruptions.fetch_add(1); }

TEST_F(DirectoryLockTest, WaitInterruptedBySignalGoesOnWaiting) {
  const int other = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  interruptions = 0;
  std::atomic<bool> done{false};
  bool held = false;
  std::thread waiter([&] {
    DirectoryLock lock(dir_.c_str());
    held = lock.held();
    done = true;
  });
  // Several signals, so that some find the thread inside flock.
  for (int i = 0; i < 5 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::pthread_kill(waiter.native_handle(), SIGUSR1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bool waited = !done;
  ::flock(other, LOCK_UN);
  ::close(other);
  waiter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(waited) << "the lock was had while another held it";
  EXPECT_GT(interruptions.load(), 0);
  EXPECT_TRUE(held);
}

}  // namespace
