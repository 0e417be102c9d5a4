// Loaded with LD_PRELOAD into a run of quillon: every read of the file whose
// path ends with $QUILLON_READ_FAULT fails with EIO, as a failing disk's
// read would, after the file has opened. And every open for writing of a
// file whose path is $QUILLON_WRITE_OPEN_FAULT, or ends with "/" and it,
// fails with EACCES, after the first $QUILLON_WRITE_OPEN_FAULT_AFTER of them
// (0 when unset) have succeeded: a file that the run could make and then no
// longer open for writing.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// True when fd is open on the file the environment names.
bool is_faulty(int fd) {
  const char* want = getenv("QUILLON_READ_FAULT");
  if (want == nullptr || *want == '\0' || fd < 0) return false;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return false;
  path[n] = '\0';
  const size_t length = strlen(want);
  return static_cast<size_t>(n) >= length && strcmp(path + n - length, want) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  if (is_faulty(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count);
}

extern "C" size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  using Fread = size_t (*)(void*, size_t, size_t, FILE*);
  static const Fread real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
  if (is_faulty(fileno(stream))) {
    // The stream's error flag is set as a failed read sets it.
    stream->_flags |= _IO_ERR_SEEN;
    errno = EIO;
    return 0;
  }
  return real(buffer, size, count, stream);
}

namespace {

// True when this open for writing of path is one that must fail; counts
// the opens of that file.
bool refuses_write_open(const char* path) {
  const char* want = getenv("QUILLON_WRITE_OPEN_FAULT");
  if (want == nullptr || *want == '\0' || path == nullptr) return false;
  const size_t length = strlen(want);
  const size_t size = strlen(path);
  const bool named = size == length ? strcmp(path, want) == 0
                                    : size > length && path[size - length - 1] == '/' &&
                                          strcmp(path + size - length, want) == 0;
  if (!named) return false;
  static long opened = 0;
  const char* after = getenv("QUILLON_WRITE_OPEN_FAULT_AFTER");
  return ++opened > (after != nullptr ? atol(after) : 0);
}

bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

bool writes(const char* mode) { return mode != nullptr && strpbrk(mode, "wa+") != nullptr; }

// The mode argument of an open that may make a file.
mode_t mode_of(int flags, va_list& rest) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
}

}  // namespace

namespace {

using Open = int (*)(const char*, int, ...);
using Fopen = FILE* (*)(const char*, const char*);

// open and open64: the call of `real`, unless it would open a refused file
// for writing.
int open_unless_refused(Open real, const char* path, int flags, mode_t mode) {
  if (writes(flags) && refuses_write_open(path)) {
    errno = EACCES;
    return -1;
  }
  return real(path, flags, mode);
}

// fopen and fopen64 likewise.
FILE* fopen_unless_refused(Fopen real, const char* path, const char* mode) {
  if (writes(mode) && refuses_write_open(path)) {
    errno = EACCES;
    return nullptr;
  }
  return real(path, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = mode_of(flags, rest);
  va_end(rest);
  return open_unless_refused(real, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = mode_of(flags, rest);
  va_end(rest);
  return open_unless_refused(real, path, flags, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const Fopen real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
  return fopen_unless_refused(real, path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static const Fopen real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen64"));
  return fopen_unless_refused(real, path, mode);
}
