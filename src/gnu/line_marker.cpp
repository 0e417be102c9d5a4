/*
 * Matches one line left to right with a single cursor that the lambdas advance, storing results
 * only once the whole line has matched.
 */
#include "gnu/line_marker.h"

namespace gnu {

bool read_line_marker(std::string_view text, size_t pos, LineMarker& out) {
  size_t i = pos;
  // The end of the text reads as a newline, so the scans below stop there without a bounds check.
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\n'; };
  auto blanks = [&] {
    const size_t from = i;
    while (at(i) == ' ' || at(i) == '\t') ++i;
    return i > from;
  };
  auto digits = [&](uint32_t& value) {
    const size_t from = i;
    for (value = 0; at(i) >= '0' && at(i) <= '9'; ++i) {
      value = value * 10 + static_cast<uint32_t>(at(i) - '0');
    }
    return i > from;
  };
  uint32_t number = 0;
  if (at(i++) != '#' || !blanks()) return false;
  // A line number of more than nine digits is no marker a preprocessor
  // writes: counting on from it could wrap.
  const size_t number_start = i;
  if (!digits(number) || i - number_start > 9 || !blanks() || at(i) != '"') return false;
  const size_t name_start = ++i;
  while (at(i) != '"' && at(i) != '\n') i += at(i) == '\\' && at(i + 1) != '\n' ? 2 : 1;
  // Escaped quotes were stepped over in pairs, so a newline here means an unclosed name.
  if (at(i) != '"') return false;
  const size_t name_end = i++;
  bool entered = false;
  // Each flag needs blanks before it; after `1 3`, `entered` stays true, and trailing blanks end
  // the loop at `digits`.
  for (uint32_t flag = 0; blanks() && digits(flag);) entered = entered || flag == 1;
  if (at(i) != '\n') return false;
  out.line = number;
  out.name = text.substr(name_start, name_end - name_start);
  out.entered = entered;
  out.end = i < text.size() ? i + 1 : i;
  return true;
}

}  // namespace gnu
