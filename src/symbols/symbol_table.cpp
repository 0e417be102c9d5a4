// The label and constant tables. Rows are kept in the order of definition;
// each table's hash index maps a name to its row, so a lookup answers what a
// walk from the first row would answer. Names are stored and compared whole,
// byte for byte, whatever their length.
#include "symbols/symbol_table.h"

#include <cstring>

#include "source/scanner.h"

namespace {

// The row of a name with the given hash, or nullptr when the table does not
// hold it; the index is searched without its quick test first.
const SymbolEntry* find_indexed(const SymbolTable& table, std::string_view name, uint32_t hash) {
  const SymbolEntry* rows = table.entries.data();
  const int32_t row =
      table.index.find(name, hash, [rows](int32_t r) -> std::string_view { return rows[r].name; });
  return row == NameIndex::EMPTY ? nullptr : &rows[row];
}

const SymbolEntry* find_row(const SymbolTable& table, std::string_view name, uint32_t hash) {
  if (!table.index.may_hold(name)) return nullptr;
  return find_indexed(table, name, hash);
}

const SymbolEntry* find_row(const SymbolTable& table, std::string_view name) {
  if (!table.index.may_hold(name)) return nullptr;
  return find_row(table, name, table.index.hash(name));
}

}  // namespace

bool is_label(const AsmState& s, std::string_view name) {
  return find_row(s.symbols.labels, name) != nullptr;
}

bool is_constant(const AsmState& s, std::string_view name) {
  return find_row(s.symbols.constants, name) != nullptr;
}

int32_t label_value(const AsmState& s, std::string_view name) {
  const SymbolEntry* row = find_row(s.symbols.labels, name);
  return row ? row->value : 0;
}

bool find_symbol_indexed(const AsmState& s, std::string_view name, bool constant, bool label,
                         int32_t& value) {
  const uint32_t hash = s.symbols.labels.index.hash(name);  // the constants' too: one key
  const SymbolEntry* row = constant ? find_indexed(s.symbols.constants, name, hash) : nullptr;
  if (!row && label) row = find_indexed(s.symbols.labels, name, hash);
  if (!row) return false;
  value = row->value;
  return true;
}

bool has_symbol(const AsmState& s, std::string_view name) {
  if (!s.symbols.constants.index.may_hold(name) && !s.symbols.labels.index.may_hold(name))
    return false;
  const uint32_t hash = s.symbols.labels.index.hash(name);  // the constants' too: one key
  return find_row(s.symbols.labels, name, hash) || find_row(s.symbols.constants, name, hash);
}

void clear_symbols(AsmState& s) {
  for (SymbolTable* table : {&s.symbols.labels, &s.symbols.constants}) {
    table->entries.clear();
    table->index.clear();
    table->register_like = false;
  }
}

bool table_full(const AsmState& s, const SymbolTable& table) {
  return !s.extended && table.count() >= SYMBOL_CAPACITY;
}

void append_symbol(SymbolTable& table, std::string_view name, int32_t value) {
  table.entries.push_back(SymbolEntry{std::string(name), value});
  const size_t size = name.size();
  if ((size >= 2 && size <= 3 && name[0] == 'r') ||
      (size >= 1 && size <= 2 && name[0] >= '0' && name[0] <= '9')) {
    table.register_like = true;
  }
  // A name already indexed keeps its first row, as a walk would find it.
  const uint32_t hash = table.index.hash(name);
  if (!find_row(table, name, hash)) table.index.insert(name, hash, table.count() - 1);
}

Status add_label(AsmState& s, char* token, int32_t value) {
  size_t length = std::strlen(token);
  if (length > 0) token[length - 1] = '\0';
  std::string_view name(token, length > 0 ? length - 1 : 0);
  if (is_constant(s, name)) return ST_DUPLICATE;
  if (is_label(s, name)) return ST_DUPLICATE;
  if (table_full(s, s.symbols.labels)) return ST_FAIL;
  append_symbol(s.symbols.labels, name, value);
  return ST_DONE;
}

Status report_definition(AsmState& s, Status status, const char* full_message) {
  if (status != ST_FAIL && status != ST_DUPLICATE) return ST_DONE;
  const long line = static_cast<long>(s.scan.line_number);
  if (status == ST_FAIL) return diagnose(s, "Error in line %ld : %s", line, full_message);
  return diagnose(s, "Error in line %ld : Symbol >%s< defined more than once!", line, s.scan.token);
}

Status define_label(AsmState& s) {
  Status status = add_label(s, s.scan.token, s.out.location);
  return report_definition(s, status, "Unable to create label entry!");
}
