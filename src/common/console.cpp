/*
 * Gathers formatted and plain text in one buffer that goes to standard output once 65536 bytes are
 * pending or on a flush; capture mode keeps everything in memory.
 */
#include "common/console.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(format, args);
  va_end(args);
}

void Console::vprint(const char* format, va_list args) {
  char small[512];
  va_list again;
  // The first vsnprintf uses up args, so the second pass for long text needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the terminator: 511 characters fit in small, 512 take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    write(std::string_view(small, n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    big.resize(n);
    write(big);
  }
  va_end(again);
}

void Console::write(std::string_view text) {
  text_.append(text);
  if (mode_ == Mode::Stdout && text_.size() >= FLUSH_THRESHOLD) flush();
}

void Console::write_even_if_short(std::string_view text) {
  // With the hold still set, the flush below would do nothing and the direct fwrite would overtake
  // the pending text.
  held_ = false;
  try {
    write(text);
    return;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (mode_ != Mode::Stdout) return;
  flush();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Console::flush() {
  // A held buffer may grow past the threshold, since truncate can take back only text not yet
  // written out.
  if (mode_ != Mode::Stdout || held_ || text_.empty()) return;
  std::fwrite(text_.data(), 1, text_.size(), stdout);
  std::fflush(stdout);
  text_.clear();
}

void Console::write_error(std::string_view text) {
  if (mode_ != Mode::Stdout) {
    errors_.append(text);
    return;
  }
  flush();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
