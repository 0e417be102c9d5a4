// Small wrappers over binary file streams. Every write, flush and close is
// checked; a failure sticks until the stream is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_buffer.h"

class WriteStream {
 public:
  WriteStream() = default;
  ~WriteStream();
  WriteStream(const WriteStream&) = delete;
  WriteStream& operator=(const WriteStream&) = delete;

  // Creates or empties the file for binary writing; false when it cannot.
  bool open(const std::string& path);
  // Creates the file or opens it to be written over from its first byte,
  // without emptying it first; close() then cuts an ordinary file off after
  // the bytes written, also after a failed write. The file ends holding what
  // open() and the same writes would leave, but the bytes it held need not
  // be dropped and made anew, nor be waited for while the system is still
  // saving them to disk.
  bool open_over(const std::string& path);
  // For a stream just opened by open_over, whose caller holds every byte it
  // writes here in `kept`, from kept's first byte on, before writing it:
  // each block that the stream hands to the file is only given reserved space there
  // (holding zeros, or the bytes it held), which fails where the write of
  // the block would. Then, or on hand_over_kept(), the stream writes the
  // kept bytes it has taken and goes on as an ordinary stream. Every write
  // fails, and the file ends as long, as without.
  void reserve_space_only(const TextBuffer& kept) { kept_ = &kept; }
  // Writes the kept bytes that the stream has handed over as reserved space only, and
  // goes on as an ordinary stream; false when that write fails.
  bool hand_over_kept();
  // Whether the file holds reserved space in place of bytes handed over, also once
  // the stream is closed.
  bool holds_reserved_space() const { return kept_ != nullptr; }
  bool is_open() const { return file_ != nullptr; }
  // Asks the system to reserve space for the file's first `size` bytes without
  // writing them, so that writing them later is quicker and cannot run out
  // of space (fallocate): the file takes that size at once, its bytes reading as zeros,
  // and a size beyond the file-size limit is refused. False when the space is
  // not reserved (nothing is promised then; the file may have grown); a hint that
  // fails changes no write that follows.
  bool reserve(uint64_t size);
  // Appends one byte; false once any write of this stream has failed.
  bool put(uint8_t byte) {
    if (failed_) return false;
    if (used_ == buffer_.size() && !drain()) return false;
    buffer_[used_++] = byte;
    return true;
  }
  // Appends four bytes, as four calls of put would.
  bool put4(const uint8_t* bytes) {
    uint32_t in_order;
    std::memcpy(&in_order, bytes, 4);
    if (try_put4(in_order)) return true;
    return put(bytes[0]) && put(bytes[1]) && put(bytes[2]) && put(bytes[3]);
  }
  // Appends four bytes, as put4 does, when they fit in the buffer; false,
  // with nothing done, when they do not or a write has failed.
  bool try_put4(uint32_t bytes_in_memory_order) {
    if (failed_ || buffer_.size() - used_ < 4) return false;
    std::memcpy(buffer_.data() + used_, &bytes_in_memory_order, 4);
    used_ += 4;
    return true;
  }
  // Appends a block of bytes; false once any write has failed.
  bool write(const void* data, size_t size);
  // Writes out what is buffered; false when the system refuses it.
  bool flush();
  // Flushes and closes; false when anything written since open failed.
  bool close();
  bool failed() const { return failed_; }

 private:
  // Takes over an opened file, or none; false for none.
  bool start(std::FILE* file, bool cut_at_close);
  bool drain();
  // Hands n bytes to the file (as reserved space only while bytes are kept); how many
  // it took.
  size_t hand_over(const uint8_t* bytes, size_t n);

  std::FILE* file_ = nullptr;
  const TextBuffer* kept_ = nullptr;  // the bytes of reserve_space_only, until handed over
  bool cut_at_close_ = false;
  size_t written_ = 0;  // bytes handed to the file since open
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

class ReadStream {
 public:
  ReadStream() = default;
  ~ReadStream();
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  // Opens an ordinary file for binary reading; false for anything else.
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  // The next byte, or -1 at the end of the file or after a read error.
  int get() {
    if (pos_ == filled_ && !refill()) return -1;
    return buffer_[pos_++];
  }
  // Reads up to size bytes; returns how many were read.
  size_t read(void* data, size_t size);
  // True when a read failed (rather than reaching the end).
  bool failed() const { return failed_; }
  void close();

 private:
  bool refill();

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t filled_ = 0;
  bool failed_ = false;
};

// True when the path names an ordinary file (not a directory or device).
bool is_regular_file(const std::string& path);
// True when the path names an ordinary file itself, not through a symbolic
// link, and the file has no other name: what is written to it is seen under
// that name alone.
bool is_sole_file(const std::string& path);
// True when both paths exist and name the same file (through links too).
bool same_file(const std::string& a, const std::string& b);
