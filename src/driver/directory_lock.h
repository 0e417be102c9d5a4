// An exclusive advisory lock on a directory, so that runs sharing a current
// directory take turns with the temporary files they make there.
#pragma once

class DirectoryLock {
 public:
  // Waits, silently, until the directory at `path` is locked; where it
  // cannot be opened or locked, holds nothing.
  explicit DirectoryLock(const char* path = ".");
  // Lets the lock go.
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // True while the lock is held.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;  // the directory, open for the lock; -1 when none is held
};
