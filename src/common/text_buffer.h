// A text held whole in memory for the scanner: its bytes, then a
// terminating NUL and TEXT_PADDING further zero bytes, so that the scanner
// may read the text in blocks without passing the end of the buffer. The
// bytes live in memory of the buffer's own, never in a mapping of a file: a
// text read from a file stays whole whatever another process does to the
// file meanwhile.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

inline constexpr size_t TEXT_PADDING = 64;

// Asks the system to back a large block with huge pages where it can, so
// that filling it takes few page faults; a hint only.
void advise_huge_pages(void* block, size_t size);

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer() { release(); }
  TextBuffer(TextBuffer&& other) noexcept { *this = std::move(other); }
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Sets the size of the text. The first bytes up to the old size are kept,
  // any further bytes are unset until written; the terminator and padding
  // follow. The memory already held is used again when it is large enough.
  // False, with the buffer unchanged, when the memory cannot be had.
  bool resize(size_t size);
  // The text loses its first n bytes (n <= size()), without moving the rest.
  void drop_front(size_t n);
  // Frees the memory.
  void release();

  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  // The text followed by its terminator; only valid once sized.
  const char* c_str() const { return bytes_; }
  size_t size() const { return size_; }
  bool holds_memory() const { return bytes_ != nullptr; }
  std::string_view view() const { return {bytes_, size_}; }
  // Bytes from the text's first byte to the end of its memory: at least
  // size() + 1 + TEXT_PADDING once sized.
  size_t capacity() const { return capacity_; }

 private:
  // Moves the text into a block of `length` bytes (a whole number of pages,
  // larger than the one held), keeping its first `keep` bytes.
  bool grow(size_t length, size_t keep);

  char* block_ = nullptr;  // the block of anonymous pages
  size_t length_ = 0;      // bytes of the block
  char* bytes_ = nullptr;  // the text, somewhere in the block
  size_t size_ = 0;
  size_t capacity_ = 0;    // bytes from bytes_ to the end of the block
};
