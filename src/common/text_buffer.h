// A text held whole in memory for the scanner: its bytes, then a
// terminating NUL and TEXT_PADDING further zero bytes, so that the scanner
// may read the text in blocks without passing the end of the buffer. The
// bytes are either allocated or a private mapping of a file, which costs no
// copy; a mapped text is moved into allocated memory when it must grow.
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
  // Maps `size` bytes of the open file `fd` (an ordinary file that holds at
  // least that many) `room` zero bytes into the buffer; the size becomes
  // room + size. False, with the buffer unchanged, when the file cannot be
  // mapped.
  bool map(int fd, size_t size, size_t room);
  // Moves a mapped text into allocated memory, so that it no longer rests on
  // its file; false, with the buffer unchanged, when the memory cannot be had.
  bool detach();
  // The text loses its first n bytes (n <= size()), without moving the rest.
  void drop_front(size_t n);
  // Frees the memory or ends the mapping.
  void release();

  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  // The text followed by its terminator; only valid once sized.
  const char* c_str() const { return bytes_; }
  size_t size() const { return size_; }
  bool holds_memory() const { return bytes_ != nullptr; }
  bool mapped() const { return mapped_; }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char* block_ = nullptr;  // the allocated block or the start of the mapping
  size_t length_ = 0;      // bytes of the mapping
  bool mapped_ = false;
  char* bytes_ = nullptr;  // the text, somewhere in the block
  size_t size_ = 0;
  size_t capacity_ = 0;    // bytes from bytes_ to the end of the block
};
