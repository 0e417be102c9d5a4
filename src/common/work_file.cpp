/*
 * Tracks whether the work file and the text in memory agree, so that reads and writes between them
 * happen only when needed. make() fills the file from the source, pass 1 takes the kept text and
 * hands on a new one, and load() reads the file only when current_ is false. While reserved_only_
 * is set the file lacks its bytes, which fill_with() writes on demand.
 */
#include "common/work_file.h"

#include <utility>

#include "common/asm_state.h"
#include "common/files.h"

Status WorkFile::make(const std::string& source, size_t reserve, CopyReport& report) {
  Status copied;
  if (reserve > 0) {
    kept_start_ = reserve;
    copied = copy_file_keeping(source, path_, kept_, reserve, &report);
  } else {
    copied = copy_file(source, path_, &report);
  }
  if (copied == ST_FAIL || report.saw_nul) {
    kept_.release();
    return copied;
  }
  reserved_only_ = report.reserved;
  return ST_OK;
}

bool WorkFile::take_kept_source(TextBuffer& text, size_t& start) {
  current_ = false;
  if (!kept_.holds_memory()) return false;
  text = std::move(kept_);
  start = kept_start_;
  return true;
}

bool WorkFile::fill_with(AsmState& s, std::string_view text) {
  if (!reserved_only_) return true;
  // Cleared before writing, so a failed write is not tried again.
  reserved_only_ = false;
  return write_text_over(s, path_, text);
}

void WorkFile::hand_on(TextBuffer text, bool current) {
  text_ = std::move(text);
  current_ = current;
}

bool WorkFile::fill_for_reading(AsmState& s, const std::string& path) {
  if (!reserved_only_ || !same_file(path, path_) || !current_) return true;
  return fill_with(s, text_.view());
}

Status WorkFile::load(AsmState& s) {
  if (current_) return ST_DONE;
  if (!read_whole_file(s, path_, text_)) return ST_FAIL;
  // What the file holds now is its text.
  reserved_only_ = false;
  current_ = true;
  return ST_OK;
}

void WorkFile::emptied(const std::string& path) {
  if (current_ && same_file(path, path_)) current_ = false;
}

void WorkFile::release() {
  text_.release();
  current_ = false;
}
