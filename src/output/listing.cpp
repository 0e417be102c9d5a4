// The listing writer walks the work text of pass 3 once. The markers that
// pass 1 spliced in (by their offsets; no other byte is one) split it into
// the pieces of each file: an include marker opens the next include
// file at its line 1 and a return marker goes back to the file that held the
// directive, on the directive's own line, so every row names the file and the
// line where its text really stands. The statements that pass 3 reported are
// matched to the rows by their offsets.
#include "output/listing.h"

#include <algorithm>
#include <cstring>

#include "common/files.h"

namespace {

// Where the formatted rows go: written out in pieces.
class Sink {
 public:
  explicit Sink(WriteStream& out) : out_(out) {}
  std::string& buffer() { return text_; }
  // Hands a full buffer to the stream; false once a write has failed.
  bool drain(bool all) {
    if (!all && text_.size() < (1u << 16)) return true;
    bool ok = out_.write(text_.data(), text_.size());
    text_.clear();
    return ok;
  }

 private:
  WriteStream& out_;
  std::string text_;
};

int digits_of(uint64_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// One row's statements, merged.
struct RowBytes {
  bool any = false;
  int32_t location = 0;
  uint64_t count = 0;
  uint8_t first[LISTING_SHOWN] = {};
  int shown = 0;

  void add(const ListingNote& note) {
    if (!any) location = note.location;
    any = true;
    for (int i = 0; i < note.shown && shown < LISTING_SHOWN; ++i) first[shown++] = note.first[i];
    count += note.count;
  }
};

class Walker {
 public:
  Walker(const Listing& listing, const std::string& main_name,
         const std::vector<uint64_t>& markers, Sink& sink)
      : listing_(listing), markers_(markers), sink_(sink) {
    names_.push_back(&main_name);
    size_t widest = main_name.size();
    for (const std::string& name : listing.include_names) {
      names_.push_back(&name);
      widest = std::max(widest, name.size());
    }
    const uint64_t lines = std::count(listing.text.begin(), listing.text.end(), '\n') + 1;
    place_width_ = static_cast<int>(widest) + 1 + digits_of(lines);
  }

  bool walk();

 private:
  struct Frame {
    size_t file;
    uint64_t line;
  };

  // Ends the piece of text that began at seg_ and ends before `end`.
  // `whole` rows are listed even when they hold nothing.
  void row(size_t end, bool whole, const std::string* include_name);
  void trailing_rows();
  void put_row(const Frame* at, const RowBytes& bytes, const char* text, size_t size,
               const std::string* include_name);

  const Listing& listing_;
  const std::vector<uint64_t>& markers_;
  Sink& sink_;
  std::vector<const std::string*> names_;
  int place_width_;
  std::vector<Frame> frames_{{0, 1}};
  size_t seg_ = 0;            // where the current piece begins
  bool seg_at_line_ = true;   // the piece begins a line of its file
  size_t next_note_ = 0;
};

void append_hex(std::string& out, uint32_t value, int digits) {
  static const char HEX[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += HEX[(value >> shift) & 0xF];
}

// One row: the file and line (none for a row that belongs to no line),
// the location and bytes of the row's statements, the text, and for an
// include marker's row the directive it stands for.
void put_row(std::string& out, int place_width, const std::string* file, uint64_t line,
             const RowBytes& bytes, const char* text, size_t size,
             const std::string* include_name) {
  const size_t row_start = out.size();
  if (file) {
    out += *file;
    out += ':';
    out += std::to_string(line);
  }
  const size_t place = out.size() - row_start;
  if (place < static_cast<size_t>(place_width)) out.append(place_width - place, ' ');
  out += "  ";
  if (bytes.any) {
    append_hex(out, static_cast<uint32_t>(bytes.location), 8);
  } else {
    out.append(8, ' ');
  }
  out += "  ";
  const size_t hex_start = out.size();
  for (int i = 0; i < bytes.shown; ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    append_hex(out, bytes.first[i], 2);
  }
  if (bytes.count > static_cast<uint64_t>(bytes.shown)) {
    out += " ... ";
    out += std::to_string(bytes.count);
    out += " bytes";
  }
  const size_t hex = out.size() - hex_start;
  if (hex < 17) out.append(17 - hex, ' ');
  out += "  ";
  out.append(text, size);
  if (include_name) {
    if (size > 0) out += ' ';
    out += ".include \"";
    out += *include_name;
    out += '"';
  }
  while (out.size() > row_start && out.back() == ' ') out.pop_back();
  out += '\n';
}

void Walker::put_row(const Frame* at, const RowBytes& bytes, const char* text, size_t size,
                     const std::string* include_name) {
  ::put_row(sink_.buffer(), place_width_, at ? names_[at->file] : nullptr, at ? at->line : 0,
            bytes, text, size, include_name);
}

void Walker::row(size_t end, bool whole, const std::string* include_name) {
  RowBytes bytes;
  const std::vector<ListingNote>& notes = listing_.notes;
  while (next_note_ < notes.size() && notes[next_note_].offset < end) bytes.add(notes[next_note_++]);
  const char* text = listing_.text.data() + seg_;
  size_t size = end - seg_;
  if (size > 0 && text[size - 1] == '\r') --size;
  bool blank = std::all_of(text, text + size, [](char c) { return static_cast<uint8_t>(c) <= 0x20; });
  if (whole || include_name || !blank || bytes.any) {
    put_row(&frames_.back(), bytes, text, size, include_name);
  }
}

void Walker::trailing_rows() {
  const std::vector<ListingNote>& notes = listing_.notes;
  for (; next_note_ < notes.size(); ++next_note_) {
    if (notes[next_note_].count == 0) continue;
    RowBytes bytes;
    bytes.add(notes[next_note_]);
    put_row(nullptr, bytes, "", 0, nullptr);
  }
}

bool Walker::walk() {
  const std::string& text = listing_.text;
  size_t next_marker = 0;
  for (size_t pos = 0; pos < text.size() && text[pos] != '\0'; ++pos) {
    const uint8_t c = static_cast<uint8_t>(text[pos]);
    const bool marker = next_marker < markers_.size() && markers_[next_marker] == pos;
    if (marker) ++next_marker;
    if (c == '\n') {
      row(pos, seg_at_line_, nullptr);
      ++frames_.back().line;
      seg_ = pos + 1;
      seg_at_line_ = true;
      if (!sink_.drain(false)) return false;
    } else if (!marker) {
      // An ordinary byte of the row.
    } else if (c == MARK_RETURN) {
      if (frames_.size() > 1) {
        row(pos, false, nullptr);
        frames_.pop_back();
      }
      seg_ = pos + 1;
      seg_at_line_ = false;
    } else {
      const size_t include = c - MARK_INCLUDE_BASE;
      const std::string* name =
          include < listing_.include_names.size() ? &listing_.include_names[include] : nullptr;
      row(pos, true, name);
      frames_.push_back({include + 1 < names_.size() ? include + 1 : 0, 1});
      seg_ = pos + 1;
      seg_at_line_ = true;
    }
  }
  // A last line without a line feed.
  const size_t end = std::strlen(text.c_str());
  row(end, seg_at_line_ && end > seg_, nullptr);
  trailing_rows();
  return sink_.drain(true);
}


// The rows of the texts a front end walked itself: every line of each text
// in order, an include's lines right after the row of the line that
// includes it; each statement's location and bytes on the row of the line
// where it begins. A line that goes on after an include is listed again,
// from its next statement, when that statement is there.
class SourceWalker {
 public:
  SourceWalker(const Listing& listing, Sink& sink) : listing_(listing), sink_(sink) {
    size_t widest = 0;
    uint64_t lines = 1;
    for (const ListingStep& step : listing.steps) {
      if (step.kind != ListingStep::BEGIN) continue;
      const ListingWalk& walk = listing.walks[step.index];
      widest = std::max(widest, walk.name.size());
      const std::string& text = listing.texts[walk.text];
      lines += static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    }
    place_width_ = static_cast<int>(widest) + 1 + digits_of(lines);
  }

  bool walk();

 private:
  struct Frame {
    const std::string* name;
    const std::string* text;
    size_t row_start = 0;   // where the pending row's text begins
    uint64_t line = 1;
    RowBytes bytes;         // the pending row's statements
    bool resumed = false;   // the row goes on after an include: listed only with a statement
  };

  size_t line_end(const Frame& f) const {
    const size_t end = f.text->find('\n', f.row_start);
    return end == std::string::npos ? f.text->size() : end;
  }
  void finish_row(Frame& f);
  void next_line(Frame& f);
  void finish_text(Frame& f);

  const Listing& listing_;
  Sink& sink_;
  int place_width_;
  std::vector<Frame> frames_;
};

void SourceWalker::finish_row(Frame& f) {
  if (!f.resumed || f.bytes.any) {
    const size_t end = line_end(f);
    size_t size = end - f.row_start;
    const char* text = f.text->data() + f.row_start;
    if (size > 0 && text[size - 1] == '\r') --size;
    put_row(sink_.buffer(), place_width_, f.name, f.line, f.bytes, text, size, nullptr);
  }
  f.bytes = RowBytes();
}

void SourceWalker::next_line(Frame& f) {
  f.row_start = line_end(f) + 1;
  ++f.line;
  f.resumed = false;
}

// The pending row and every line after it; a last line without a line
// feed only when it holds a byte.
void SourceWalker::finish_text(Frame& f) {
  if (f.row_start < f.text->size() || f.bytes.any) finish_row(f);
  while (line_end(f) < f.text->size()) {
    next_line(f);
    if (f.row_start < f.text->size()) finish_row(f);
  }
}

bool SourceWalker::walk() {
  for (const ListingStep& step : listing_.steps) {
    if (step.kind == ListingStep::BEGIN) {
      if (!frames_.empty()) {
        finish_row(frames_.back());
        frames_.back().resumed = true;
      }
      const ListingWalk& walk = listing_.walks[step.index];
      Frame f;
      f.name = &walk.name;
      f.text = &listing_.texts[walk.text];
      frames_.push_back(f);
    } else if (step.kind == ListingStep::END) {
      if (frames_.empty()) continue;
      finish_text(frames_.back());
      frames_.pop_back();
    } else if (!frames_.empty()) {
      Frame& f = frames_.back();
      const ListingNote& note = listing_.notes[step.index];
      while (line_end(f) < f.text->size() && note.offset > line_end(f)) {
        finish_row(f);
        next_line(f);
      }
      if (f.resumed && !f.bytes.any) f.row_start = std::max<size_t>(f.row_start, note.offset);
      f.bytes.add(note);
    }
    if (!sink_.drain(false)) return false;
  }
  while (!frames_.empty()) {
    finish_text(frames_.back());
    frames_.pop_back();
  }
  return sink_.drain(true);
}

}  // namespace

void listing_include(Listing& listing, const char* name) { listing.include_names.emplace_back(name); }

void listing_statement(Listing& listing, uint64_t offset, int32_t location) {
  ListingNote note;
  note.offset = offset;
  note.location = location;
  listing.notes.push_back(note);
}

void listing_bytes(Listing& listing, const uint8_t* bytes, size_t size) {
  if (listing.notes.empty()) listing_statement(listing, LISTING_END, 0);
  ListingNote& note = listing.notes.back();
  for (size_t i = 0; i < size && note.shown < LISTING_SHOWN; ++i) note.first[note.shown++] = bytes[i];
  note.count += size;
}

void listing_fill(Listing& listing, uint8_t value, uint64_t count) {
  if (listing.notes.empty()) listing_statement(listing, LISTING_END, 0);
  ListingNote& note = listing.notes.back();
  for (uint64_t i = 0; i < count && note.shown < LISTING_SHOWN; ++i) note.first[note.shown++] = value;
  note.count += count;
}

void listing_source_begins(Listing& listing, std::string_view name, std::string_view text) {
  const auto key = std::make_pair(text.data(), text.size());
  auto kept = listing.text_at.find(key);
  if (kept == listing.text_at.end()) {
    kept = listing.text_at.emplace(key, listing.texts.size()).first;
    listing.texts.emplace_back(text);
  }
  listing.steps.push_back({ListingStep::BEGIN, static_cast<uint32_t>(listing.walks.size())});
  listing.walks.push_back({std::string(name), kept->second});
  listing.walking.push_back(text);
}

void listing_source_ends(Listing& listing) {
  listing.steps.push_back({ListingStep::END, 0});
  if (!listing.walking.empty()) listing.walking.pop_back();
}

void listing_statement_at(Listing& listing, const char* at, uint64_t address) {
  // A statement outside the text begun last is listed at its start.
  uint64_t offset = 0;
  if (!listing.walking.empty()) {
    const std::string_view text = listing.walking.back();
    const auto from = reinterpret_cast<uintptr_t>(text.data());
    const auto where = reinterpret_cast<uintptr_t>(at);
    if (where >= from && where - from <= text.size()) offset = where - from;
  }
  listing.steps.push_back({ListingStep::STATEMENT, static_cast<uint32_t>(listing.notes.size())});
  listing_statement(listing, offset, static_cast<int32_t>(static_cast<uint32_t>(address)));
}

Status write_listing(AsmState& s, const Listing& listing, const std::string& path) {
  WriteStream out;
  if (!open_output(s, path, out)) return ST_FAIL;
  Sink sink(out);
  const bool written =
      listing.steps.empty()
          ? Walker(listing, s.run.source_path, s.scan.spliced_markers, sink).walk()
          : SourceWalker(listing, sink).walk();
  if (!out.close() || !written) {
    s.console.write("\nWrite Error!");
    return ST_FAIL;
  }
  return ST_OK;
}
