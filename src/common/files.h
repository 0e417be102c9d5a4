// The small file operations on which the passes rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/asm_state.h"
#include "common/text_buffer.h"

// What a copy found besides success or failure.
struct CopyReport {
  bool write_failed = false;  // the destination could not be written
  bool saw_nul = false;       // the source holds a NUL byte
  bool reserved = false;      // the destination holds reserved space in place of the bytes
};

// Copies every byte of one file into another. ST_OK or ST_FAIL.
Status copy_file(const std::string& from, const std::string& to, CopyReport* report = nullptr);
// copy_file for an ordinary source: its bytes are read into `kept`, `reserve`
// bytes into the buffer, and kept as the text the work file was made of.
// A destination that is an ordinary file of its own is given reserved space for them
// where the system can reserve it, and then holds as many zeros
// (report->reserved) in place of the kept text until the caller writes it;
// else they are written from there. Any other source is copied by
// copy_file and nothing is kept.
Status copy_file_keeping(const std::string& from, const std::string& to, TextBuffer& kept,
                         size_t reserve, CopyReport* report = nullptr);
// The size of an ordinary file; none for any other path.
std::optional<int64_t> file_size(const std::string& path);
// Reads a whole file into text (followed by its terminator); false after
// printing why not.
bool read_whole_file(AsmState& s, const std::string& path, std::string& text);
// The same into a text buffer, whose bytes begin `reserve` bytes into the
// buffer; the space before them is unset. The memory the buffer holds is used
// again when it is large enough.
bool read_whole_file(AsmState& s, const std::string& path, TextBuffer& text, size_t reserve = 0);
// Reads an ordinary file into text as read_whole_file does; false, with
// nothing printed and text unchanged, when it cannot. A file shortened while
// it is read gives the bytes it still held.
bool load_whole_file(const std::string& path, TextBuffer& text, size_t reserve = 0);
// Opens a file for writing; false after printing "\nCould not open >%s< for writing!".
bool open_for_writing(AsmState& s, const std::string& path, WriteStream& stream);
// Opens one of the run's outputs as open_for_writing does and notes it as
// the run's, so that a failed run removes it.
bool open_output(AsmState& s, const std::string& path, WriteStream& stream);
// Writes a whole text as one of the run's outputs (opened by open_output);
// ST_OK, or ST_FAIL after printing why not ("\nWrite Error!" for a failed
// write, flush or close).
Status write_output_text(AsmState& s, const std::string& path, std::string_view text);
// Deletes every output the run has opened that is an ordinary file (a
// device named as an output is left alone).
void discard_outputs(AsmState& s);
// open_for_writing for a file to be written over (WriteStream::open_over).
bool open_for_rewriting(AsmState& s, const std::string& path, WriteStream& stream);
// Writes a text over a file from its first byte on (open_for_rewriting)
// and closes it: false after the message of open_for_rewriting or
// "\nWrite Error!".
bool write_text_over(AsmState& s, const std::string& path, std::string_view text);
// Deletes a file; the result is not examined.
void delete_file(const std::string& path);
