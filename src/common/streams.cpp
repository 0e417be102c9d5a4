/*
 * Moves bytes between callers and unbuffered C streams through 64 KB buffers. Written bytes gather
 * in buffer_ until drain() passes them to hand_over(), which reserves space for them or writes
 * them; written_ counts what the file took and gives both the offset of the next reservation and
 * the length at which close() cuts. A failed write sets failed_, which stops later writes until
 * the stream is started again. Reading keeps a position and a fill count, equal when the buffer is
 * spent.
 */
#include "common/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {
constexpr size_t BUFFER_SIZE = 1 << 16;
}

// Closes without draining or cutting: bytes still buffered are dropped, so close() has to come
// first to keep them.
WriteStream::~WriteStream() {
  if (file_) std::fclose(file_);
}

bool WriteStream::start(std::FILE* file, bool cut_at_close) {
  file_ = file;
  kept_ = nullptr;
  failed_ = false;
  cut_at_close_ = cut_at_close;
  used_ = written_ = 0;
  if (!file_) return false;
  // With stdio's own buffer off, no bytes wait inside file_, so the calls made on its descriptor
  // (fallocate, ftruncate) agree with what fwrite has passed on.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_.resize(BUFFER_SIZE);
  return true;
}

bool WriteStream::open(const std::string& path) {
  if (file_) close();
  return start(std::fopen(path.c_str(), "wb"), false);
}

bool WriteStream::open_over(const std::string& path) {
  if (file_) close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return start(nullptr, false);
  struct stat info;
  // Only an ordinary file can be cut to a length; for a device, ftruncate would fail and make
  // close() report an error.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return start(file, regular);
}

bool WriteStream::hand_over_kept() {
  if (kept_ == nullptr || file_ == nullptr) return !failed_;
  const TextBuffer& kept = *kept_;
  // Cleared first, so that blocks from here on are written. Reserving did not move the file
  // position: after two reserved blocks written_ is 131072 and the position still 0, and writing
  // that many kept bytes brings the two together.
  kept_ = nullptr;
  // The reserved space lies from the file's first byte on, where nothing has been
  // written through the file yet.
  if (written_ > 0 && std::fwrite(kept.data(), 1, written_, file_) != written_) failed_ = true;
  return !failed_;
}

size_t WriteStream::hand_over(const uint8_t* bytes, size_t n) {
#if defined(__linux__)
  // The bound keeps offset plus length within off_t. When the reservation is refused, the kept
  // bytes are written first and then this block, so a real write decides whether the stream fails.
  if (kept_ != nullptr && n <= static_cast<uint64_t>(INT64_MAX) - written_ &&
      ::fallocate(::fileno(file_), 0, static_cast<off_t>(written_), static_cast<off_t>(n)) == 0) {
    return n;
  }
#endif
  if (!hand_over_kept()) return 0;
  return std::fwrite(bytes, 1, n, file_);
}

bool WriteStream::reserve(uint64_t size) {
#if defined(__linux__)
  if (!file_ || failed_ || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::fallocate(::fileno(file_), 0, 0, static_cast<off_t>(size)) == 0;
#else
  (void)size;
  return false;
#endif
}

bool WriteStream::drain() {
  if (failed_ || !file_) {
    failed_ = true;
    return false;
  }
  if (used_ > 0) {
    const size_t n = hand_over(buffer_.data(), used_);
    // Counted before the comparison, so that a partial write is included in the length at which
    // close() cuts.
    written_ += n;
    if (n != used_) {
      failed_ = true;
      return false;
    }
  }
  used_ = 0;
  return true;
}

bool WriteStream::write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (failed_) return false;
    if (used_ == buffer_.size() && !drain()) return false;
    // Skips the copy through the buffer, which must be empty or bytes would go out of order. With
    // 200000 bytes, 199999 / 65536 gives 3 buffers, so 196608 go out directly and 3392 stay; with
    // exactly 131072, one buffer goes out and a full one stays.
    if (used_ == 0 && size > buffer_.size() && file_) {
      // The whole buffers that would be filled and written out one after
      // the other go out in one write straight from where they are; the
      // last buffer's worth stays buffered, as it would.
      const size_t direct = (size - 1) / buffer_.size() * buffer_.size();
      const size_t n = hand_over(bytes, direct);
      written_ += n;
      if (n != direct) {
        failed_ = true;
        return false;
      }
      bytes += direct;
      size -= direct;
    }
    size_t room = buffer_.size() - used_;
    size_t n = size < room ? size : room;
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
  return !failed_;
}

bool WriteStream::flush() {
  if (!drain()) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool WriteStream::close() {
  if (!file_) return !failed_;
  bool ok = flush();
  // A file written over keeps only the bytes written, also after a failure.
  if (cut_at_close_ && ::ftruncate(::fileno(file_), static_cast<off_t>(written_)) != 0) ok = false;
  cut_at_close_ = false;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) failed_ = true;
  return ok;
}

ReadStream::~ReadStream() { close(); }

bool ReadStream::open(const std::string& path) {
  close();
  if (!is_regular_file(path)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  failed_ = false;
  pos_ = filled_ = 0;
  if (!file_) return false;
  buffer_.resize(BUFFER_SIZE);
  return true;
}

// Overwrites the buffer, so it may be called only when every byte in it has been read.
bool ReadStream::refill() {
  if (!file_) return false;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  if (filled_ == 0) {
    if (std::ferror(file_)) failed_ = true;
    return false;
  }
  return true;
}

size_t ReadStream::read(void* data, size_t size) {
  auto* out = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    // Taken only when the buffer is spent, since unread bytes there come earlier in the file. The
    // test of file_ also covers a stream never opened, whose buffer size is 0.
    if (pos_ == filled_ && size - done >= buffer_.size() && file_) {
      // A request larger than the buffer is read straight into place.
      const size_t want = size - done;
      const size_t n = std::fread(out + done, 1, want, file_);
      done += n;
      if (n < want) {
        if (std::ferror(file_)) failed_ = true;
        break;
      }
      continue;
    }
    if (pos_ == filled_ && !refill()) break;
    size_t n = filled_ - pos_;
    if (n > size - done) n = size - done;
    std::memcpy(out + done, buffer_.data() + pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

void ReadStream::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // Equal positions send a later get() or read() to refill(), which returns false without a file.
  // failed_ stays readable after closing.
  pos_ = filled_ = 0;
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_sole_file(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  // An inode number is unique only within its device, so both must match.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
