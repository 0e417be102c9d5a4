// Pass 1: every `.include` is replaced by the text of the file it names,
// between an include marker and a return marker, in one forward sweep.
//
// The sweep keeps the work text in one buffer. What lies before the last
// point where the text may still be cut is final and goes out to the work
// file; the part not yet scanned lies at the end of the buffer with free space
// before it. An included file is placed into that space directly in front of
// the rest of the text, so the scanner always sees one contiguous text and
// goes on at the inserted marker: nested includes expand first, and each
// byte is scanned, copied and written a bounded number of times.
#include "source/includes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "common/files.h"
#include "common/input_path.h"
#include "common/memory_guard.h"
#include "source/byte_classes.h"
#include "source/classify.h"
#include "source/scanner.h"

size_t include_reserve(size_t size) {
  // Included text uses the reserve up for good, and running out of it moves
  // the rest of the text; reserve that is never used costs no memory.
  constexpr size_t MIN_ROOM = 4096;
  constexpr size_t MAX_ROOM = size_t{64} << 20;
  return std::clamp<size_t>(size / 4, MIN_ROOM, MAX_ROOM);
}

namespace {

// The number of bits set. std::popcount compiles to a library call where the
// build does not assume the popcnt instruction, and the sweep over unchanged
// lines counts once for every 64 bytes; these five steps stay inline.
constexpr int32_t count_ones(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int32_t>((x * 0x0101010101010101ull) >> 56);
}
static_assert(count_ones(0) == 0 && count_ones(~0ull) == 64 && count_ones(0x8000000000000001ull) == 2);

void insert_sorted(std::vector<uint64_t>& values, uint64_t value) {
  values.insert(std::lower_bound(values.begin(), values.end(), value), value);
}

// The work text of pass 1 and the rewritten work file.
class Sweep {
 public:
  // Reads the work file; false after read_whole_file has said why not. The
  // text is read some way into the buffer, so that an include file near its
  // beginning finds space in front of the rest without moving it.
  bool load(AsmState& s) {
    // The text that the work file was just made of needs no reading; it
    // holds no NUL, or the copy would have failed.
    if (s.work_file.take_kept_source(store_, text_)) {
      unwritten_ = text_;
      return true;
    }
    const int64_t size = file_size(s.work_file.path()).value_or(0);
    const size_t reserve = include_reserve(size > 0 ? static_cast<size_t>(size) : 0);
    if (!read_whole_file(s, s.work_file.path(), store_, reserve)) return false;
    text_ = reserve;
    unwritten_ = reserve;
    // The scanner ends the text at its first NUL, and so does every rewrite.
    const void* nul = std::memchr(store_.data() + reserve, '\0', store_.size() - reserve);
    if (nul) store_.resize(static_cast<size_t>(static_cast<const char*>(nul) - store_.data()));
    return true;
  }

  const char* text() const { return store_.data() + text_; }
  // The terminator of the text.
  const char* end() const { return store_.data() + store_.size(); }

  // Replaces the text from p0 to the scanner cursor by a marker, the
  // included bytes and a return marker, and puts the cursor on the marker.
  // An included text whose last line has no line feed is given one, so that
  // its last statement ends in the include file, as every other one does.
  Status splice(AsmState& s, const char* p0, const std::string& included) {
    size_t cut = static_cast<size_t>(p0 - store_.data());
    size_t rest = static_cast<size_t>(s.scan.cursor - store_.data());
    place_returns(s, p0);
    if (!open_out(s)) return ST_FAIL;
    expanded_ = true;
    if (!write_out(s, cut)) return ST_FAIL;
    const bool line_feed = !included.empty() && included.back() != '\n';
    size_t need = included.size() + 2 + (line_feed ? 1 : 0);
    if (rest - made_ < need) {
      if (!make_space(rest, need)) {
        report_no_memory(s.console);
        return ST_FAIL;
      }
    }
    size_t start = rest - need;
    char* bytes = store_.data();
    bytes[start] = static_cast<char>(s.scan.next_include_marker & 0xFF);
    ++s.scan.next_include_marker;
    std::memcpy(bytes + start + 1, included.data(), included.size());
    if (line_feed) bytes[rest - 2] = '\n';
    bytes[rest - 1] = static_cast<char>(MARK_RETURN);
    unwritten_ = start;
    // The include marker's offset is final, as is all text before it.
    s.scan.text_origin = reinterpret_cast<uintptr_t>(bytes + start) - made_;
    s.scan.text_end = end();
    insert_sorted(s.scan.spliced_markers, made_);
    insert_sorted(s.scan.pending_returns,
                  static_cast<uint64_t>(s.scan.text_end - (bytes + rest - 1)));
    set_cursor_padded(s, bytes + start);
    return ST_OK;
  }

  // The return markers in front of `before` (or all of them) get their
  // offsets, which no later splice changes.
  void place_returns(AsmState& s, const char* before) {
    std::vector<uint64_t>& pending = s.scan.pending_returns;
    while (!pending.empty()) {
      const char* marker = s.scan.text_end - pending.back();
      if (before != nullptr && marker >= before) break;
      insert_sorted(s.scan.spliced_markers,
                    reinterpret_cast<uintptr_t>(marker) - s.scan.text_origin);
      pending.pop_back();
    }
  }

  // Ends the sweep: the rest of the text goes out and the work file is
  // closed. With nothing expanded the work file is left as it was. The text
  // is written into it only where a failed sweep leaves it behind; else the
  // reserved space it has been given serves, and the text is held.
  Status finish(AsmState& s, Status status) {
    place_returns(s, nullptr);
    if (!out_.is_open()) {
      // Where the copy has given the work file reserved space only, a failed sweep
      // writes the text into it.
      if (status == ST_FAIL) {
        s.work_file.fill_with(s, std::string_view(store_.data() + text_, store_.size() - text_));
      }
      return status;
    }
    bool ok = write_out(s, store_.size());
    if (ok && status == ST_FAIL && !out_.hand_over_kept()) {
      s.console.write("\nWrite Error!");
      ok = false;
    }
    if (!out_.close() && ok) {
      s.console.write("\nWrite Error!");
      ok = false;
    }
    s.work_file.rewritten(ok && out_.holds_reserved_space());
    return ok ? status : ST_FAIL;
  }

  // Hands the buffer over, holding the work file's text.
  TextBuffer take() {
    if (!expanded_) {
      store_.drop_front(text_);
    } else {
      store_.resize(made_);
    }
    return std::move(store_);
  }

 private:
  // Opens the work file for the text from its first byte on, unless it is
  // open already. It is written over rather than emptied, so that its pages
  // (or the space reserved for them) serve again; a file of its own is only
  // given reserved space, the buffer holding the text.
  bool open_out(AsmState& s) {
    if (out_.is_open()) return true;
    if (!open_for_rewriting(s, s.work_file.path(), out_)) return false;
    // A work file seen under another name too is given the bytes.
    if (is_sole_file(s.work_file.path())) out_.reserve_space_only(store_);
    return true;
  }

  // Writes the text from the first unwritten byte up to offset end. The
  // bytes move first to the end of the text written before them, at the
  // front of the buffer, which thus holds the work file's text from its
  // first byte on.
  bool write_out(AsmState& s, size_t end) {
    if (out_.failed()) return false;
    const size_t size = end - unwritten_;
    std::memmove(store_.data() + made_, store_.data() + unwritten_, size);
    const size_t from = made_;
    made_ += size;
    unwritten_ = end;
    if (!out_.write(store_.data() + from, size)) {
      s.console.write("\nWrite Error!");
      return false;
    }
    return true;
  }

  // Moves the rest of the text, from offset `rest` to the end, to the end of
  // a larger buffer with at least `need` bytes of free space between it and the
  // text written; `rest` becomes its new offset. The buffer grows by a
  // quarter at least, so a run of includes moves the rest only a few times.
  bool make_space(size_t& rest, size_t need) {
    const size_t size = store_.size();
    const size_t tail = size - rest;
    const size_t grown = size + std::max(need - (rest - made_), size / 4);
    if (grown < size || !store_.resize(grown)) return false;
    std::memmove(store_.data() + grown - tail, store_.data() + rest, tail);
    rest = grown - tail;
    return true;
  }

  TextBuffer store_;       // the text, followed by its terminator
  size_t text_ = 0;        // offset of the text as read
  size_t unwritten_ = 0;   // offset of the first byte not yet written out
  size_t made_ = 0;        // bytes written out, which the buffer holds from its start
  WriteStream out_;        // the rewritten work file, open after the first expansion
  bool expanded_ = false;  // the work file has been opened for rewriting
};

#if defined(__SSE2__)
// Of 64 bytes: the line feeds and the terminator, and the bytes that may
// matter to pass 1: quotes, markers and dots that may begin ".include".
struct LineBits {
  uint64_t ends = 0;
  uint64_t marks = 0;
};

constexpr RangeTest LINE_ENDS = range_test(class_set(BC_NUL, BC_LF));
constexpr RangeTest MARKS = range_test(byte_set([](uint8_t byte) {
  const ByteClass kind = BYTE_CLASS[byte];
  return kind == BC_QUOTE || kind == BC_RETURN || kind == BC_INCLUDE || byte == '.';
}));

LineBits line_bits_sse2(const char* p) {
  LineBits bits;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = load_block(p + 16 * i);
    bits.ends |= static_cast<uint64_t>(block_bits<LINE_ENDS>(v)) << (16 * i);
    bits.marks |= static_cast<uint64_t>(block_bits<MARKS>(v)) << (16 * i);
  }
  return bits;
}
#endif

// The longest line that cannot hold a token too long for a token buffer.
constexpr size_t SHORT_LINE_LIMIT = TOKEN_SIZE - 1;

// Passes over whole lines, from the cursor on, that pass 1 leaves as they
// are: lines with no ".include", no quote, no marker byte and no
// space for a token longer than a token buffer. Their words may be read and
// classified in any grouping, none of them is an include directive and no
// token of theirs fails, so only the line count moves. Stops at the first
// line that must be scanned, or at the last line when it has no line feed;
// returns the end of that line, before which no lines are passed over again.
const char* skip_unchanged_lines(AsmState& s) {
  const char* line = s.scan.cursor;
  const char* p = line;
  int32_t lines = 0;
  const char* stop = nullptr;  // where a line that must be scanned was seen
#if defined(__SSE2__)
  if (s.scan.text_padded) {
    uint64_t include_word;
    std::memcpy(&include_word, ".include", 8);
    // Sixty-four bytes at a time; the padding after the terminator covers
    // the last chunk.
    for (; stop == nullptr; p += 64) {
      const LineBits bits = line_bits_sse2(p);
      uint64_t ends = bits.ends;
      uint64_t marks = bits.marks;
      if (marks == 0 && ends != 0 &&
          static_cast<size_t>(p + std::countr_zero(ends) - line) <= SHORT_LINE_LIMIT) {
        // Only whole unchanged lines end here, unless one of them ends the text.
        const int last = 63 - std::countl_zero(ends);
        if (p[last] != '\0') {
          lines += count_ones(ends);
          line = p + last + 1;
          continue;
        }
      }
      while (stop == nullptr) {
        const int end_at = ends ? std::countr_zero(ends) : 64;
        const int mark_at = marks ? std::countr_zero(marks) : 64;
        if (mark_at < end_at) {
          const char* q = p + mark_at;
          marks &= marks - 1;
          uint64_t word;
          std::memcpy(&word, q, 8);
          if (*q == '.' && word != include_word) continue;
          stop = q;
          break;
        }
        if (end_at == 64) break;
        const char* end = p + end_at;
        if (*end == '\0' || static_cast<size_t>(end - line) > SHORT_LINE_LIMIT) {
          stop = end;
          break;
        }
        line = end + 1;
        ++lines;
        ends &= ends - 1;
      }
    }
  }
#endif
  if (stop == nullptr) stop = line;
  s.scan.cursor = line;
  s.scan.line_number += lines;
  const char* end = stop;
  while (*end != '\n' && *end != '\0') ++end;
  return end;
}

// Reads the whole include file called `name` into bytes, from the path
// where it is found; false when it cannot be opened or read.
bool read_include(AsmState& s, const char* name, std::string& bytes) {
  const std::string path = find_input(s, name);
  // The work file is being rewritten while the sweep runs, so what it holds
  // is no text that could be included.
  if (same_file(path, s.work_file.path())) return false;
  ReadStream in;
  if (!in.open(path)) return false;
  note_input(s.files, path);
  int64_t hint = file_size(path).value_or(0);
  bytes.resize(hint > 0 ? static_cast<size_t>(hint) + 1 : 4096);
  size_t filled = 0;
  for (;;) {
    filled += in.read(&bytes[filled], bytes.size() - filled);
    if (filled < bytes.size()) break;
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  return !in.failed();
}

// Expands the directive whose `.include` word began at p0: reads the quoted
// name and splices the named file into the text.
Status expand_directive(AsmState& s, Sweep& sweep, const char* p0, std::string& included) {
  if (next_token(s, s.scan.token) != TK_STRING) return ST_FAIL;
  if (s.scan.next_include_marker > MARK_INCLUDE_LAST) {
    return diagnose(s, "Error in line %ld : Too many include files!",
                    static_cast<long>(s.scan.line_number));
  }
  // The directive's line, where the text after the include file goes on.
  s.scan.include_origins[s.scan.next_include_marker - MARK_INCLUDE_BASE] = {s.scan.include_index,
                                                                            s.scan.line_number};
  s.console.print("\nInclude File: %s", s.scan.token);
  if (!read_include(s, s.scan.token, included)) {
    s.console.print("\nCould not open include file >%s<!", s.scan.token);
    return ST_FAIL;
  }
  if (std::memchr(included.data(), '\0', included.size())) {
    s.console.print("\nFile >%s< contains a NUL byte!", s.scan.token);
    return ST_FAIL;
  }
  if (sweep.splice(s, p0, included) == ST_FAIL) return ST_FAIL;
  if (s.observer) s.observer->include(s.scan.token);
  return ST_OK;
}

// The point where a directive's text begins, from p0, the cursor before its
// first word at word: the markers between them stay in front of it.
const char* directive_start(const AsmState& s, const char* p0, const char* word) {
  for (const char* p = p0; p < word; ++p) {
    if (is_spliced_marker(s, p)) p0 = p + 1;
  }
  return p0;
}

// Expands every include directive of the text; the sweep is left to be
// finished with the result.
Status sweep_text(AsmState& s, Sweep& sweep) {
  set_cursor_padded(s, sweep.text());
  s.scan.text_origin = reinterpret_cast<uintptr_t>(sweep.text());
  s.scan.text_end = sweep.end();
  s.scan.spliced_markers.clear();
  s.scan.pending_returns.clear();
  s.scan.line_number = 1;
  s.scan.include_index = 0;
  std::string included;
  // Lines are passed over again once the cursor has left this one.
  const char* skipped_to = nullptr;
  for (;;) {
    if (skipped_to == nullptr || s.scan.cursor > skipped_to) skipped_to = skip_unchanged_lines(s);
    const char* p0 = get_cursor(s);
    Token token = next_token(s, s.scan.token);
    if (token == TK_FAIL) return ST_FAIL;
    if (token == TK_EOF) return ST_OK;
    if (token != TK_WORD) continue;
    const char* const word = s.scan.cursor - std::strlen(s.scan.token);
    if (classify_statement(s, s.scan.token) != SK_INCLUDE) continue;
    if (expand_directive(s, sweep, directive_start(s, p0, word), included) == ST_FAIL) {
      return ST_FAIL;
    }
    skipped_to = nullptr;
  }
}

}  // namespace

Status expand_includes(AsmState& s) {
  s.out.big_endian = true;
  s.scan.next_include_marker = MARK_INCLUDE_BASE;
  s.scan.at_eof = false;
  Sweep sweep;
  if (!guard_memory(s.console, [&] { return sweep.load(s); }).value_or(false)) return ST_FAIL;
  // A sweep that runs out of memory stops between two expansions, and the
  // work file is finished with the expansions done, as after any failure.
  const Status swept = guard_memory(s.console, [&] { return sweep_text(s, sweep); }).value_or(ST_FAIL);
  const Status status =
      guard_memory(s.console, [&] { return sweep.finish(s, swept); }).value_or(ST_FAIL);
  // The text is the work file's, or the one that the reserved space in the work file
  // stands for, and the next pass need not read it again.
  s.work_file.hand_on(sweep.take(), status != ST_FAIL);
  return status;
}
