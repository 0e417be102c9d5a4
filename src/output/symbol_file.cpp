#include "output/symbol_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/files.h"

namespace {

struct SymbolLine {
  uint32_t value;
  const std::string* name;
};

void add_rows(const SymbolTable& table, std::vector<SymbolLine>& lines) {
  for (int i = 0; i < table.count(); ++i) {
    const SymbolEntry& e = table.entries[static_cast<size_t>(i)];
    lines.push_back({static_cast<uint32_t>(e.value), &e.name});
  }
}

}  // namespace

std::string symbol_file_text(const AsmState& s) {
  std::vector<SymbolLine> lines;
  add_rows(s.symbols.labels, lines);
  add_rows(s.symbols.constants, lines);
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

Status write_symbol_file(AsmState& s, const std::string& path) {
  return write_output_text(s, path, symbol_file_text(s));
}
