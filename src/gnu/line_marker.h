// A C preprocessor's line marker, `# 12 "file.S" 1 3`: the line after it is
// line 12 of file.S, and its flags say whether a file begins (1) or resumes (2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gnu {

struct LineMarker {
  uint32_t line = 0;
  std::string_view name;    // between the quotes, escapes still in it
  bool entered = false;     // flag 1: the preprocessor began reading the file here
  size_t end = 0;           // just past the marker's line feed (or the text's end)
};

// Reads the marker that starts at `pos` of `text` and fills the whole of its
// line: "#", blanks, the line number, blanks, the quoted name, then only
// blanks and flag numbers. False, with `out` unchanged, for any other line.
bool read_line_marker(std::string_view text, size_t pos, LineMarker& out);

}  // namespace gnu
