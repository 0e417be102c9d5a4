#include "driver/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Opens the lock file in the directory at `path` for reading, making it if
// absent; -1 when it cannot be had. A file this run makes is readable by
// everyone, whatever the file-creation mask, so that every user who may
// write in the directory can wait for the lock through it. (Never blocks on a
// FIFO of that name.)
int open_lock_file(const char* path) {
  const std::string name = std::string(path) + "/" + DirectoryLock::LOCK_FILE_NAME;
  constexpr int FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(name.c_str(), FLAGS | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    ::fchmod(fd, 0644);
    return fd;
  }
  if (errno != EEXIST) return -1;
  return ::open(name.c_str(), FLAGS);
}

}  // namespace

DirectoryLock::DirectoryLock(const char* path) {
  fd_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) fd_ = open_lock_file(path);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}
