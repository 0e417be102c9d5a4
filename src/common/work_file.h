// The work file ~0.tmp, made from the source and rewritten by pass 1, and
// the work text: the text the file holds, or stands for, held in memory for
// the passes.
//
// Two facts are kept about them. The file may hold only space reserved for
// its text (by the system, without writing it), the text then being held in
// memory: before pass 1 as the kept source, during it by the sweep, after it
// as the work text. And the work text may equal the file, so that a pass
// need not read the file again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/status.h"
#include "common/text_buffer.h"

struct AsmState;
struct CopyReport;

class WorkFile {
 public:
  const std::string& path() const { return path_; }
  // The work text; empty when none is held.
  const TextBuffer& text() const { return text_; }

  // Copies the source into the file. With `reserve` > 0 the source's text is
  // kept for pass 1, `reserve` bytes into its buffer, and the file may hold
  // reserved space only for it (copy_file_keeping); with 0 the bytes are copied
  // (copy_file). ST_FAIL when the copy fails; a failed copy, or one that met
  // a NUL byte, keeps nothing. `report` says what the copy found.
  Status make(const std::string& source, size_t reserve, CopyReport& report);

  // Pass 1 begins: the work text no longer equals the file. Moves the kept
  // source's text into `text` and sets `start` to where its bytes begin;
  // false, with `text` unchanged, when none is kept.
  bool take_kept_source(TextBuffer& text, size_t& start);
  // Writes `text`, the text that the file stands for, into it where it
  // holds reserved space only; false after the message of write_text_over when that
  // fails. The file holds its text from then on.
  bool fill_with(AsmState& s, std::string_view text);
  // Pass 1 has written the file anew: it holds its text, or reserved space only.
  void rewritten(bool reserved_only) { reserved_only_ = reserved_only; }
  // Pass 1 hands on its text, which equals the file (or the text it stands
  // for) when `current`.
  void hand_on(TextBuffer text, bool current);

  // Before `path` is read as data: where it is the work file and that holds
  // reserved space only, writes the work text into it; false after the message of
  // write_text_over when that fails.
  bool fill_for_reading(AsmState& s, const std::string& path);
  // Makes the work text the file's: ST_DONE when the text held equals it,
  // ST_OK after reading it (into the memory of the text held), ST_FAIL after
  // read_whole_file has said why not.
  Status load(AsmState& s);
  // `path` has just been emptied by opening it for writing; when it is the
  // work file, the work text no longer equals it.
  void emptied(const std::string& path);
  // Frees the work text.
  void release();

 private:
  std::string path_ = "~0.tmp";
  TextBuffer text_;
  // Set while text_ equals the file or the text that its reserved space stands for.
  bool current_ = false;
  // The source as the file was made from it, kept_start_ bytes into the
  // buffer; empty when none is kept.
  TextBuffer kept_;
  size_t kept_start_ = 0;
  // The file holds space reserved for its text, not the text.
  bool reserved_only_ = false;
};
