// What the tests of the GNU front end share: a table of symbols and the
// evaluation of one line of text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gnu/expression.h"
#include "gnu/lexer.h"

namespace gnu_test {

// Symbols by name; sections 1 and 2 are .text and .data.
class TableSymbols : public gnu::SymbolSource {
 public:
  std::map<std::string, gnu::SymbolInfo, std::less<>> table;
  bool first_pass = false;  // names not in the table are not yet known, else undefined
  gnu::SymbolInfo lookup(std::string_view name) const override {
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    gnu::SymbolInfo info;
    info.state = first_pass ? gnu::SymbolState::NOT_YET_KNOWN : gnu::SymbolState::UNDEFINED;
    return info;
  }
  std::string_view section_name(int section) const override { return section == 1 ? ".text" : ".data"; }
};

// The tokens of the first statement of the text.
inline std::vector<gnu::Token> tokens_of(const std::string& text) {
  gnu::Lexer lexer(text, "t.s");
  gnu::Statement st;
  if (!lexer.next_statement(st)) return {};
  return std::vector<gnu::Token>(st.tokens, st.tokens + st.count);
}

// The first statement of the text evaluated as an expression; a token left
// over is an error, with GNU's message.
inline gnu::ExprResult eval_text(const std::string& text, const gnu::SymbolSource& symbols,
                                 int64_t location = 0, int location_section = 0) {
  const std::vector<gnu::Token> tokens = tokens_of(text);
  gnu::ExprResult r = gnu::evaluate(tokens.data(), tokens.size(), {symbols, location, location_section});
  if (r.ok && r.next < tokens.size()) {
    r.ok = false;
    r.error = {tokens[r.next].column, gnu::junk_message(tokens[r.next])};
  }
  return r;
}

}  // namespace gnu_test
