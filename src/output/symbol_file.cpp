#include "output/symbol_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/files.h"

namespace {

struct SymbolLine {
  uint32_t value;
  // Points into the table, which must not change while rows exist.
  const std::string* name;
};

void add_rows(const std::vector<SymbolEntry>& entries, std::vector<SymbolLine>& lines) {
  for (const SymbolEntry& e : entries) lines.push_back({static_cast<uint32_t>(e.value), &e.name});
}

std::string lines_text(std::vector<SymbolLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const SymbolLine& a, const SymbolLine& b) { return a.value < b.value; });
  std::string text;
  char digits[16];
  for (const SymbolLine& line : lines) {
    std::snprintf(digits, sizeof digits, "%08X ", static_cast<unsigned>(line.value));
    text += digits;
    text += *line.name;
    text += '\n';
  }
  return text;
}

}  // namespace

std::string symbol_file_text(const AsmState& s) {
  std::vector<SymbolLine> lines;
  add_rows(s.symbols.labels.entries, lines);
  add_rows(s.symbols.constants.entries, lines);
  return lines_text(lines);
}

std::string symbol_file_text(const SymbolList& list) {
  std::vector<SymbolLine> lines;
  add_rows(list.labels, lines);
  add_rows(list.constants, lines);
  return lines_text(lines);
}

Status write_symbol_file(AsmState& s, const std::string& path, const SymbolList* list) {
  return write_output_text(s, path, list ? symbol_file_text(*list) : symbol_file_text(s));
}
