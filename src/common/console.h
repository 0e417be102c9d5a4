// The one sink for all console text. It keeps what it is given and hands it
// to standard output, or keeps it all for a test to read. Diagnostics in
// the GNU syntax's form go to its second channel, standard error.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

class Console {
 public:
  enum class Mode { Stdout, Capture };

  explicit Console(Mode mode = Mode::Stdout) : mode_(mode) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Formats like printf and appends the text.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same with the values in a va_list.
  void vprint(const char* format, va_list args);
  // Appends the text unchanged.
  void write(std::string_view text);
  // Appends the text when memory may have run out, and ends any hold: when
  // the pending text cannot grow, it is handed out first and the text after
  // it (in capture mode, where nothing is handed out, the text may be lost).
  void write_even_if_short(std::string_view text);
  // Hands pending text to standard output (nothing in capture mode).
  void flush();
  // Appends the text to the error channel: standard error, after the
  // pending text of standard output has been handed out (kept apart in
  // capture mode).
  void write_error(std::string_view text);
  const std::string& captured_errors() const { return errors_; }
  // Everything printed so far, in capture mode.
  const std::string& captured() const { return text_; }
  void clear_captured() { text_.clear(); }

  // While held, nothing reaches standard output, so that text printed since
  // `pending_size()` can still be taken back with `truncate`.
  void hold() { held_ = true; }
  void release() {
    held_ = false;
    if (text_.size() >= FLUSH_THRESHOLD) flush();
  }
  size_t pending_size() const { return text_.size(); }
  // The text printed since `pending_size()` was `from`, while held.
  std::string pending_text(size_t from) const {
    return from < text_.size() ? text_.substr(from) : "";
  }
  void truncate(size_t size) {
    if (size < text_.size()) text_.resize(size);
  }

 private:
  static constexpr size_t FLUSH_THRESHOLD = 1 << 16;

  Mode mode_;
  bool held_ = false;
  std::string text_;
  std::string errors_;
};
