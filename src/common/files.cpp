#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/memory_guard.h"

Status copy_file(const std::string& from, const std::string& to, CopyReport* report) {
  CopyReport local;
  if (!report) report = &local;
  *report = CopyReport{};
  ReadStream in;
  if (!in.open(from)) return ST_FAIL;
  // Blocks larger than the streams' buffers go between the files without
  // being copied into them.
  constexpr size_t BLOCK_SIZE = 1 << 20;
  const std::unique_ptr<char[]> buffer(new char[BLOCK_SIZE]);
  char* const block = buffer.get();
  size_t n;
  if (same_file(from, to)) {
    // The destination already holds every byte; emptying it for writing
    // would lose them. The bytes are only looked through.
    while ((n = in.read(block, BLOCK_SIZE)) > 0) {
      if (std::memchr(block, 0, n)) report->saw_nul = true;
    }
    return in.failed() ? ST_FAIL : ST_OK;
  }
  WriteStream out;
  if (!out.open(to)) return ST_FAIL;
  bool ok = true;
  while ((n = in.read(block, BLOCK_SIZE)) > 0) {
    if (std::memchr(block, 0, n)) report->saw_nul = true;
    if (!out.write(block, n)) {
      ok = false;
      break;
    }
  }
  if (!out.close()) ok = false;
  if (!ok) {
    report->write_failed = true;
    return ST_FAIL;
  }
  if (in.failed()) {
    // A source that fails part way leaves no partial copy behind.
    delete_file(to);
    return ST_FAIL;
  }
  return ST_OK;
}

Status copy_file_keeping(const std::string& from, const std::string& to, TextBuffer& kept,
                         size_t reserve, CopyReport* report) {
  kept.release();
  CopyReport local;
  if (!report) report = &local;
  TextBuffer text;
  if (same_file(from, to) || !load_whole_file(from, text, reserve)) {
    return copy_file(from, to, report);
  }
  *report = CopyReport{};
  const char* bytes = text.data() + reserve;
  const size_t size = text.size() - reserve;
  report->saw_nul = std::memchr(bytes, 0, size) != nullptr;
  WriteStream out;
  if (!out.open(to)) return ST_FAIL;
  // Space that the system reserves also within the file-size limit is as good
  // as the written bytes for the copy's success; writing them once, in
  // pass 1, saves a second write of the whole text. A file seen under
  // another name too is given the bytes.
  report->reserved = is_sole_file(to) && out.reserve(size);
  bool ok = report->reserved || out.write(bytes, size);
  if (!out.close()) ok = false;
  if (!ok) {
    report->write_failed = true;
    return ST_FAIL;
  }
  kept = std::move(text);
  return ST_OK;
}

std::optional<int64_t> file_size(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<int64_t>(info.st_size);
}

namespace {

constexpr size_t READ_FAILED = SIZE_MAX;

// Reads up to `size` bytes of the open file fd into bytes, fewer at the end
// of the file; how many, or READ_FAILED after a read error.
size_t read_up_to(int fd, char* bytes, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return READ_FAILED;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// Sizes the text for `size` bytes; false when the memory cannot be had.
bool size_text(std::string& text, size_t size) {
  try {
    // One byte of space beyond the text, so that a caller appending its own
    // terminator does not move the whole text into a larger block.
    text.reserve(size + 1);
    text.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

bool size_text(TextBuffer& text, size_t size) { return text.resize(size); }

void clear_text(std::string& text) { text.clear(); }
void clear_text(TextBuffer& text) { text.resize(0); }

// Reads the file into text from offset `reserve` on.
template <typename Text>
bool read_text(AsmState& s, const std::string& path, Text& text, size_t reserve) {
  const std::optional<int64_t> found = file_size(path);
  if (!found) {
    s.console.print("\nFile >%s< not found!\n", path.c_str());
    return false;
  }
  const int64_t size = *found;
  if (static_cast<uint64_t>(size) > SIZE_MAX - reserve ||
      !size_text(text, reserve + static_cast<size_t>(size))) {
    report_no_memory(s.console);
    return false;
  }
  ReadStream in;
  if (!in.open(path)) {
    s.console.print("\nFile >%s< open not performed!\n", path.c_str());
    clear_text(text);
    return false;
  }
  text.resize(reserve + in.read(text.data() + reserve, text.size() - reserve));
  if (in.failed()) {
    // A text cut short by a read error is never assembled.
    s.console.print("\nFile >%s< open not performed!\n", path.c_str());
    clear_text(text);
    return false;
  }
  return true;
}

}  // namespace

bool read_whole_file(AsmState& s, const std::string& path, std::string& text) {
  return read_text(s, path, text, 0);
}

bool read_whole_file(AsmState& s, const std::string& path, TextBuffer& text, size_t reserve) {
  return read_text(s, path, text, reserve);
}

bool load_whole_file(const std::string& path, TextBuffer& text, size_t reserve) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  TextBuffer loaded;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= SIZE_MAX - reserve &&
            loaded.resize(reserve + static_cast<size_t>(info.st_size));
  if (ok) {
    const size_t got = read_up_to(fd, loaded.data() + reserve, static_cast<size_t>(info.st_size));
    ok = got != READ_FAILED && loaded.resize(reserve + got);
  }
  ::close(fd);
  if (ok) text = std::move(loaded);
  return ok;
}

bool open_for_writing(AsmState& s, const std::string& path, WriteStream& stream) {
  if (stream.open(path)) return true;
  s.console.print("\nCould not open >%s< for writing!", path.c_str());
  return false;
}

bool open_output(AsmState& s, const std::string& path, WriteStream& stream) {
  if (!open_for_writing(s, path, stream)) return false;
  note_output(s.files, path);
  return true;
}

namespace {

// Writes a text to a stream just opened and closes it: false after
// "\nWrite Error!" when a write, the flush or the close failed.
bool write_and_close(AsmState& s, WriteStream& out, std::string_view text) {
  const bool written = out.write(text.data(), text.size());
  if (!out.close() || !written) {
    s.console.write("\nWrite Error!");
    return false;
  }
  return true;
}

}  // namespace

Status write_output_text(AsmState& s, const std::string& path, std::string_view text) {
  WriteStream out;
  if (!open_output(s, path, out)) return ST_FAIL;
  return write_and_close(s, out, text) ? ST_OK : ST_FAIL;
}

void discard_outputs(AsmState& s) {
  for (const std::string& path : s.files.outputs) {
    if (is_regular_file(path)) delete_file(path);
  }
  s.files.outputs.clear();
}

bool open_for_rewriting(AsmState& s, const std::string& path, WriteStream& stream) {
  if (stream.open_over(path)) return true;
  s.console.print("\nCould not open >%s< for writing!", path.c_str());
  return false;
}

bool write_text_over(AsmState& s, const std::string& path, std::string_view text) {
  WriteStream out;
  if (!open_for_rewriting(s, path, out)) return false;
  return write_and_close(s, out, text);
}

void delete_file(const std::string& path) { std::remove(path.c_str()); }
