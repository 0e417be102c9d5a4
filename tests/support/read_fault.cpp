// Loaded with LD_PRELOAD into a run of quillon: every read of the file whose
// path ends with $QUILLON_READ_FAULT fails with EIO, as a failing disk's
// read would, after the file has opened.
#include <dlfcn.h>
#include <errno.h>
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
