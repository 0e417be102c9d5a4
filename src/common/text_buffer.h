// A text held whole in memory for the scanner: its bytes, then a
// terminating NUL and TEXT_PADDING further zero bytes, so that the scanner
// may read the text in blocks without passing the end of the buffer.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

inline constexpr size_t TEXT_PADDING = 64;

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer() { std::free(bytes_); }
  TextBuffer(TextBuffer&& other) noexcept { *this = std::move(other); }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
      std::free(bytes_);
      bytes_ = std::exchange(other.bytes_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Sets the size of the text. The first bytes up to the old size are kept,
  // any further bytes are unset until written; the terminator and padding
  // follow. The memory already held is used again when it is large enough.
  // False, with the buffer unchanged, when the memory cannot be had.
  bool resize(size_t size) {
    if (size > SIZE_LIMIT) return false;
    const size_t need = size + 1 + TEXT_PADDING;
    if (need > capacity_) {
      void* grown = std::realloc(bytes_, need);
      if (grown == nullptr) return false;
      bytes_ = static_cast<char*>(grown);
      capacity_ = need;
    }
    size_ = size;
    std::memset(bytes_ + size, 0, 1 + TEXT_PADDING);
    return true;
  }
  // Frees the memory.
  void release() {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = capacity_ = 0;
  }

  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  // The text followed by its terminator; only valid once sized.
  const char* c_str() const { return bytes_; }
  size_t size() const { return size_; }
  bool holds_memory() const { return bytes_ != nullptr; }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  static constexpr size_t SIZE_LIMIT = (static_cast<size_t>(-1) >> 1) - 1 - TEXT_PADDING;

  char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
