// Fuzzes the GNU syntax's lexer: any bytes are read statement by statement,
// and every token must be a view inside the text (a two-character operator
// written with blanks between its characters excepted: its text is the
// operator's own spelling), in the order of the text, on a line whose start
// its column points back to; lines never go back within one file; a string
// decodes to no more bytes than its text. A plain model of where statements
// end (newlines and semicolons outside strings, character literals and
// comments) gives the count of statements, where each begins and the line
// of every token, on texts without a line marker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "gnu/lexer.h"

namespace {

constexpr std::string_view SPACED_OPERATORS[] = {"<<", ">>", "<=", ">=", "==", "!=", "<>", "&&", "||", "!!"};

// Whether some line could be a line marker: '#' and a blank at its start.
bool may_have_line_marker(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if ((i == 0 || text[i - 1] == '\n') && text[i] == '#' && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
      return true;
    }
  }
  return false;
}

// Where the statements begin and end: a statement ends at a newline or a
// semicolon that stands where a token could begin.
struct ModelSplit {
  std::vector<size_t> starts;  // offset of each statement's text
  std::vector<size_t> ends;    // offset of its separator, or the end of the text
};

ModelSplit split(std::string_view t) {
  ModelSplit m;
  const size_t n = t.size();
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (c == '\n' || c == ';') {
      m.starts.push_back(start);
      m.ends.push_back(i);
      start = ++i;
    } else if (c == '#') {
      while (i < n && t[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      const size_t end = t.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '"') {
      ++i;
      while (i < n && t[i] != '"' && t[i] != '\n') i += t[i] == '\\' && i + 1 < n && t[i + 1] != '\n' ? 2 : 1;
      if (i < n && t[i] == '"') ++i;
    } else if (c == '\'') {
      ++i;
      if (i < n && t[i] == '\\') ++i;
      if (i >= n || t[i] == '\n') continue;  // cut off by the line: the newline still ends it
      ++i;
      if (i < n && t[i] == '\'') ++i;
    } else {
      ++i;
    }
  }
  if (start < n) {
    m.starts.push_back(start);
    m.ends.push_back(n);
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const char* const begin = text.data();
  const char* const end = begin + size;
  auto inside = [&](std::string_view v) { return v.data() >= begin && v.data() + v.size() <= end; };

  // Newlines before each offset, for the lines of a text without markers.
  std::vector<uint32_t> newlines(size + 1, 0);
  for (size_t i = 0; i < size; ++i) newlines[i + 1] = newlines[i] + (text[i] == '\n');

  const bool markers = may_have_line_marker(text);
  const ModelSplit model = split(text);

  gnu::Lexer lexer(text, "fuzz.s");
  gnu::Statement st;
  size_t statements = 0;
  size_t last_offset = 0;       // where the previous token began
  bool any_token = false;
  uint32_t last_line = 0;
  std::string last_file = "fuzz.s";
  size_t after_last_token = 0;  // the end of the previous statement's last token
  while (lexer.next_statement(st)) {
    fuzz::expect(statements <= size, "more statements than bytes");
    fuzz::expect(st.count == 0 || st.tokens != nullptr, "tokens without a buffer");
    // A line may go back only after a line marker, which starts a line.
    bool marker_between = false;
    if (markers) {
      const size_t limit = st.count > 0 && inside(st.tokens[0].text)
                               ? static_cast<size_t>(st.tokens[0].text.data() - begin)
                               : size;
      for (size_t i = after_last_token; i < limit && !marker_between; ++i) {
        marker_between = (i == 0 || text[i - 1] == '\n') && text[i] == '#';
      }
    }
    if (!marker_between) {
      fuzz::expect(st.file == last_file, "the file changed without a line marker");
      fuzz::expect(st.line >= last_line, "a statement's line went back");
    }
    last_file = std::string(st.file);
    last_line = st.line;
    for (size_t k = 0; k < st.count; ++k) {
      const gnu::Token& t = st.tokens[k];
      fuzz::expect(t.line >= st.line, "a token before its statement's line");
      fuzz::expect(t.line >= last_line, "a token's line went back");
      last_line = t.line;
      fuzz::expect(t.column >= 1, "a column below 1");
      if (!inside(t.text)) {
        bool spelled = false;
        for (std::string_view op : SPACED_OPERATORS) spelled = spelled || t.text == op;
        fuzz::expect(t.kind == gnu::TokenKind::OPERATOR && spelled, "a token's text outside the input");
        continue;
      }
      // Where the token begins: a string's opening quote is before its text.
      const size_t offset = static_cast<size_t>(t.text.data() - begin) -
                            (t.kind == gnu::TokenKind::STRING ? 1 : 0);
      fuzz::expect(t.kind == gnu::TokenKind::STRING || !t.text.empty(), "an empty token");
      fuzz::expect(t.kind != gnu::TokenKind::STRING || text[offset] == '"', "a string without its quote");
      fuzz::expect(!any_token || offset > last_offset, "tokens out of the text's order");
      any_token = true;
      last_offset = offset;
      after_last_token = static_cast<size_t>(t.text.data() - begin) + t.text.size();
      const size_t column = t.column;
      fuzz::expect(column - 1 <= offset, "a column before the text");
      const size_t line_start = offset - (column - 1);
      fuzz::expect(line_start == 0 || text[line_start - 1] == '\n', "a column not counted from its line's start");
      fuzz::expect(newlines[line_start] == newlines[offset], "a newline between a token and its line's start");
      if (t.kind == gnu::TokenKind::STRING) {
        const std::string decoded = gnu::decode_string(t.text);
        fuzz::expect(decoded.size() <= t.text.size(), "a string decoded to more bytes than its text");
      }
      if (!markers) {
        fuzz::expect(t.line == 1 + newlines[offset], "a token's line is not its newlines plus one");
        fuzz::expect(statements < model.starts.size(), "a token in a statement the model does not have");
        fuzz::expect(offset >= model.starts[statements] && offset < model.ends[statements],
                     "a token outside its statement's text");
      }
    }
    if (!markers) {
      fuzz::expect(statements < model.starts.size(), "more statements than the model");
      fuzz::expect(st.line == 1 + newlines[model.starts[statements]], "a statement's line");
      fuzz::expect(st.file == "fuzz.s", "a file name without a line marker");
    }
    ++statements;
  }
  if (!markers) fuzz::expect(statements == model.starts.size(), "fewer statements than the model");
  for (const gnu::LexWarning& w : lexer.warnings()) fuzz::expect(!w.text.empty(), "an empty warning");

  // The decoder takes any bytes, as a marker's file name gives it.
  const std::string decoded = gnu::decode_string(text);
  fuzz::expect(decoded.size() <= size, "decoded to more bytes than the text");
  return 0;
}
