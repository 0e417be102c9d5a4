// An exclusive advisory lock on a directory, so that runs sharing a current
// directory wait for each other around the temporary files they make there.
#pragma once

class DirectoryLock {
 public:
  // Waits, silently, until the directory at `path` is locked. A directory
  // that cannot be opened for reading (one that may be entered and written
  // but not listed) is locked through the file LOCK_FILE_NAME in it, made
  // if absent and never deleted: runs that deleted it could each hold a
  // file of that name. Where neither can be had, holds nothing.
  explicit DirectoryLock(const char* path = ".");
  // Lets the lock go.
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // True while the lock is held.
  bool held() const { return fd_ >= 0; }

  static constexpr const char* LOCK_FILE_NAME = "~lock.tmp";

 private:
  int fd_ = -1;  // the directory or its lock file, open for the lock; -1 when none is held
};
