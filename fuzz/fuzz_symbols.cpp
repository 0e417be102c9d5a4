// Fuzzes the symbol tables and their index against a plain list of rows.
// Each input line is one step: "L" and a label token (its last character is
// dropped, as a label's ":" is), "C" and a constant name, "Q" and a name to
// look up, "X" to empty both tables, or "E" to switch between the default
// language's tables of 200 rows and the extended one's without a limit; other
// lines only look up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixture.h"
#include "support/model.h"
#include "support/symbol_values.h"
#include "symbols/constants.h"
#include "symbols/symbol_table.h"

namespace {

using Rows = std::vector<std::pair<std::string, int32_t>>;

std::optional<int32_t> walk(const Rows& rows, std::string_view name) {
  for (const auto& [row_name, value] : rows) {
    if (row_name == name) return value;
  }
  return std::nullopt;
}

// Every lookup of the tables agrees with a walk over the model's rows.
void check_lookup(const AsmState& s, const Rows& labels, const Rows& constants,
                  std::string_view name) {
  const std::optional<int32_t> label = walk(labels, name);
  const std::optional<int32_t> constant = walk(constants, name);
  fuzz::expect(is_label(s, name) == label.has_value(), "is_label differs");
  fuzz::expect(is_constant(s, name) == constant.has_value(), "is_constant differs");
  if (label) fuzz::expect(label_value(s, name) == *label, "label_value differs");
  if (constant) fuzz::expect(constant_value(s, name) == *constant, "constant_value differs");
  int32_t value = 0;
  const bool found = find_symbol(s, name, value);
  fuzz::expect(found == (label || constant), "find_symbol differs");
  if (found) fuzz::expect(value == (constant ? *constant : *label), "find_symbol's value differs");
  fuzz::expect(has_symbol(s, name) == found, "has_symbol differs");
}

// Whether the model's table has no room for another row.
bool full(const AsmState& s, const Rows& rows) {
  return !s.extended && rows.size() >= SYMBOL_CAPACITY;
}

void check_rows(const SymbolTable& table, const Rows& rows) {
  fuzz::expect(table.count() == static_cast<int32_t>(rows.size()), "a table's count differs");
  for (size_t i = 0; i < rows.size(); ++i) {
    fuzz::expect(table.entries[i].name == rows[i].first && table.entries[i].value == rows[i].second,
                 "a table's row differs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto s = fuzz::make_state();
  clear_symbols(*s);
  Rows labels;
  Rows constants;
  std::vector<std::string> seen;

  for (int step = 0; !in.empty(); ++step) {
    const size_t end = in.find('\n');
    std::string_view line = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    // The tables take C strings: a name ends at its first NUL.
    std::string rest(line.empty() ? std::string_view() : line.substr(1));
    rest = rest.substr(0, rest.find('\0'));
    const char op = line.empty() ? '\0' : line[0];

    if (op == 'L') {
      std::string name = rest.substr(0, rest.empty() ? 0 : rest.size() - 1);
      const Status want = walk(constants, name) || walk(labels, name) ? ST_DUPLICATE
                          : full(*s, labels)                         ? ST_FAIL
                                                                     : ST_DONE;
      std::string token = rest;
      const int32_t value = step * 4;
      fuzz::expect(add_label(*s, token.data(), value) == want, "add_label's result differs");
      fuzz::expect(token.c_str() == name, "add_label left its token wrong");
      if (want == ST_DONE) labels.emplace_back(name, value);
      rest = name;
    } else if (op == 'C') {
      const std::string expression = std::to_string(step);
      const Status want = walk(labels, rest) || walk(constants, rest) ? ST_DUPLICATE
                          : full(*s, constants)                      ? ST_FAIL
                                                                     : ST_DONE;
      const model::Evaluation value = model::evaluate(*s, s->symbols.div_zero_seen, expression);
      fuzz::expect(add_constant(*s, rest.c_str(), expression.c_str()) == want,
                   "add_constant's result differs");
      if (want == ST_DONE) constants.emplace_back(rest, value.value);
    } else if (op == 'E') {
      s->extended = !s->extended;
    } else if (op == 'X') {
      clear_symbols(*s);
      labels.clear();
      constants.clear();
    }
    seen.push_back(rest);
    check_rows(s->symbols.labels, labels);
    check_rows(s->symbols.constants, constants);
    check_lookup(*s, labels, constants, rest);
  }
  for (const std::string& name : seen) {
    check_lookup(*s, labels, constants, name);
    if (!name.empty()) check_lookup(*s, labels, constants, std::string_view(name).substr(1));
  }
  return 0;
}
