#include "common/text_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool TextBuffer::resize(size_t size) {
  if (size > SIZE_LIMIT) return false;
  const size_t need = size + 1 + TEXT_PADDING;
  if (need > capacity_ && !grow(round_up(need, page_size()), size)) return false;
  size_ = size;
  std::memset(bytes_ + size, 0, 1 + TEXT_PADDING);
  return true;
}

bool TextBuffer::grow(size_t length, size_t keep) {
  void* grown = MAP_FAILED;
  // The pages move as they are, with their bytes and without being touched,
  // so a large text grows at little cost.
  if (block_ != nullptr && bytes_ == block_) {
    grown = ::mremap(block_, length_, length, MREMAP_MAYMOVE);
  }
  if (grown == MAP_FAILED) {
    // No block yet, one whose front was dropped, or one that cannot move:
    // the kept bytes are copied to a block of their own.
    grown = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return false;
    if (bytes_ != nullptr) std::memcpy(grown, bytes_, size_ < keep ? size_ : keep);
    release();
  }
#if defined(MADV_HUGEPAGE)
  // The whole block, so that it stays one mapping that mremap can move.
  ::madvise(grown, length, MADV_HUGEPAGE);
#endif
  block_ = bytes_ = static_cast<char*>(grown);
  length_ = capacity_ = length;
  return true;
}

void TextBuffer::drop_front(size_t n) {
  bytes_ += n;
  size_ -= n;
  capacity_ -= n;
}

void TextBuffer::release() {
  if (block_ != nullptr) ::munmap(block_, length_);
  block_ = bytes_ = nullptr;
  length_ = size_ = capacity_ = 0;
}
