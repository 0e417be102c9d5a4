#include "common/text_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr size_t SIZE_LIMIT = (SIZE_MAX >> 1) - 1 - TEXT_PADDING;

size_t page_size() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<size_t>(size) : 4096;
}

size_t round_up(size_t n, size_t page) { return (n + page - 1) / page * page; }

}  // namespace

void advise_huge_pages(void* block, size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t HUGE = uintptr_t{2} << 20;
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (start + HUGE - 1) & ~(HUGE - 1);
  const uintptr_t last = (start + size) & ~(HUGE - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    release();
    block_ = std::exchange(other.block_, nullptr);
    length_ = std::exchange(other.length_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool TextBuffer::resize(size_t size) {
  if (size > SIZE_LIMIT) return false;
  const size_t need = size + 1 + TEXT_PADDING;
  if (need > capacity_) {
    char* grown = nullptr;
    if (!mapped_ && bytes_ == block_) {
      grown = static_cast<char*>(std::realloc(block_, need));
      if (grown == nullptr) return false;
    } else {
      // A mapping, or a block whose front was dropped: the kept bytes move
      // to a block of their own.
      grown = static_cast<char*>(std::malloc(need));
      if (grown == nullptr) return false;
      if (bytes_ != nullptr) std::memcpy(grown, bytes_, size_ < size ? size_ : size);
      release();
    }
    block_ = bytes_ = grown;
    capacity_ = need;
  }
  size_ = size;
  std::memset(bytes_ + size, 0, 1 + TEXT_PADDING);
  return true;
}

bool TextBuffer::map(int fd, size_t size, size_t room) {
  if (size == 0 || size > SIZE_LIMIT || room > SIZE_LIMIT - size) return false;
  const size_t page = page_size();
  const size_t front = round_up(room, page);
  const size_t span = round_up(size, page);
  // Zero pages for the room in front and, after the file's last page (whose
  // bytes past the end of the file read as zero), for the padding.
  const size_t length = front + span + round_up(1 + TEXT_PADDING, page);
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return false;
  char* start = static_cast<char*>(base);
  // Mapped for reading first, so that filling in the pages shares them with
  // the file instead of copying each; a page is copied only when written.
  void* file = ::mmap(start + front, span, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
  if (file == MAP_FAILED || ::mprotect(file, span, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(base, length);
    return false;
  }
  release();
  block_ = start;
  length_ = length;
  mapped_ = true;
  bytes_ = start + front - room;
  size_ = room + size;
  capacity_ = length - (front - room);
  return true;
}

bool TextBuffer::detach() {
  if (!mapped_) return true;
  const size_t need = size_ + 1 + TEXT_PADDING;
  char* block = static_cast<char*>(std::malloc(need));
  if (block == nullptr) return false;
  std::memcpy(block, bytes_, size_);
  std::memset(block + size_, 0, 1 + TEXT_PADDING);
  const size_t size = size_;
  release();
  block_ = bytes_ = block;
  size_ = size;
  capacity_ = need;
  return true;
}

void TextBuffer::drop_front(size_t n) {
  bytes_ += n;
  size_ -= n;
  capacity_ -= n;
}

void TextBuffer::release() {
  if (mapped_) {
    ::munmap(block_, length_);
  } else {
    std::free(block_);
  }
  block_ = bytes_ = nullptr;
  length_ = size_ = capacity_ = 0;
  mapped_ = false;
}
