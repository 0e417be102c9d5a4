// Fuzzes the scanner: the same text is read token by token in blocks (as
// the passes read their padded work text), byte by byte, and by a plain
// model of the scanning rules, and every step must agree: the token, its
// text, the cursor, the line, the include number and the diagnostics.
// Wherever the look-ahead for a statement that fills its line succeeds, the
// words it takes must be those that reading token by token gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text_buffer.h"
#include "fixture.h"
#include "source/scanner.h"

namespace {

// The scanning rules, one byte at a time, over the text up to its first NUL,
// a source's own text: no byte of it is a marker pass 1 spliced in.
struct ModelScanner {
  std::string_view text;
  size_t pos = 0;
  bool at_eof = false;
  int32_t line = 1;
  int16_t include = 0;
  std::string printed;

  uint8_t at(size_t i) const { return i < text.size() ? static_cast<uint8_t>(text[i]) : 0; }

  void say(const char* message) {
    char prefix[64];
    if (include == 0) {
      std::snprintf(prefix, sizeof prefix, "\nfuzz.asm: ");
    } else {
      std::snprintf(prefix, sizeof prefix, "\n%d.Include-File: ", include - 199);
    }
    char body[128];
    std::snprintf(body, sizeof body, message, static_cast<long>(line));
    printed += prefix;
    printed += body;
  }

  Token next(std::string& buf) {
    if (at_eof) return TK_EOF;
    for (;;) {
      const uint8_t b = at(pos);
      if (b == 0) {
        at_eof = true;
        return TK_EOF;
      }
      if (b == ';') {
        const size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
          pos = text.size();
          at_eof = true;
          return TK_EOF;
        }
        pos = lf + 1;
        ++line;
        return TK_EOL;
      }
      if (b == '\n') {
        ++pos;
        ++line;
        return TK_EOL;
      }
      if (b == '"') {
        ++pos;
        buf.clear();
        for (;;) {
          const uint8_t c = at(pos);
          if (c == 0) {
            say("Unexpected file-end found!");
            return TK_FAIL;
          }
          if (c == '\n') {
            say("Newline in constant in line %ld!");
            return TK_FAIL;
          }
          buf += static_cast<char>(c);
          ++pos;
          if (at(pos) == '"') {
            ++pos;
            if (buf.size() >= TOKEN_SIZE) {
              say("Error in line %ld : Token too long!");
              return TK_FAIL;
            }
            return TK_STRING;
          }
        }
      }
      if (!fuzz::is_separator_byte(b)) {
        buf.clear();
        while (!fuzz::is_separator_byte(at(pos))) buf += static_cast<char>(at(pos++));
        if (buf.size() >= TOKEN_SIZE) say("Error in line %ld : Token too long!");
        return buf.size() >= TOKEN_SIZE ? TK_FAIL : TK_WORD;
      }
      ++pos;
      if (at(pos) == 0) {
        at_eof = true;
        return TK_EOF;
      }
    }
  }

  void skip_line() {
    const size_t lf = text.find('\n', pos);
    pos = lf == std::string_view::npos ? text.size() : lf;
  }
};

// A scanner state of the assembler over one copy of the text.
struct Reader {
  AsmState s{Console::Mode::Capture, fuzz::FUZZ_NAME_KEY};
  const char* base;
  size_t printed = 0;  // console text already compared

  Reader(const char* text, bool padded) : base(text) {
    s.run.source_path = "fuzz.asm";
    if (padded) {
      set_cursor_padded(s, text);
    } else {
      set_cursor(s, text);
    }
  }

  std::string new_output() {
    std::string text = s.console.captured().substr(printed);
    printed = s.console.captured().size();
    return text;
  }
};

void expect_same_position(const Reader& r, const ModelScanner& m, const char* what) {
  fuzz::expect(static_cast<size_t>(get_cursor(r.s) - r.base) == m.pos &&
                   r.s.scan.at_eof == m.at_eof && r.s.scan.line_number == m.line &&
                   r.s.scan.include_index == m.include,
               what);
}

// Takes a statement that fills its line through the look-ahead, from the
// reader's position, and compares it with the model reading on.
void check_plain_statement(const Reader& r, ModelScanner m) {
  Reader copy(r.base, true);
  copy.s.scan.cursor = r.s.scan.cursor;
  copy.s.scan.at_eof = r.s.scan.at_eof;
  copy.s.scan.line_number = r.s.scan.line_number;
  copy.s.scan.include_index = r.s.scan.include_index;
  copy.s.scan.text_padded = r.s.scan.text_padded;
  LineStatement statement;
  if (!look_ahead_statement(copy.s, statement)) return;
  fuzz::expect(statement.count >= 1 && statement.count <= STATEMENT_WORDS, "a plain statement's count");
  char buf[TOKEN_SIZE];
  std::string want;
  for (int i = 0; i < statement.count; ++i) {
    take_statement_word(copy.s, statement, i, buf);
    fuzz::expect(m.next(want) == TK_WORD && want == buf, "a plain statement's word differs");
    expect_same_position(copy, m, "a plain statement's word ends elsewhere");
  }
  const Token end = end_statement_line(copy.s, statement);
  fuzz::expect(end == m.next(want), "a plain statement's end differs");
  fuzz::expect(end == TK_EOL || end == TK_EOF, "a plain statement does not end its line");
  expect_same_position(copy, m, "a plain statement's end lies elsewhere");
  fuzz::expect(m.printed.empty() && copy.new_output().empty(), "a plain statement printed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TextBuffer padded;
  if (!padded.resize(size)) return 0;
  if (size > 0) std::memcpy(padded.data(), data, size);
  const std::string plain(input);

  Reader blocks(padded.c_str(), true);
  Reader bytes(plain.c_str(), false);
  ModelScanner model;
  model.text = input.substr(0, input.find('\0'));

  char buf_blocks[TOKEN_SIZE];
  char buf_bytes[TOKEN_SIZE];
  std::string want;
  // Every step consumes at least a byte until the end, which then repeats.
  const size_t steps = 2 * size + 8;
  for (size_t step = 0; step < steps; ++step) {
    if (step % 7 == 6) {
      skip_line(blocks.s);
      skip_line(bytes.s);
      model.skip_line();
    } else {
      check_plain_statement(blocks, model);
      const Token got_blocks = next_token(blocks.s, buf_blocks);
      const Token got_bytes = next_token(bytes.s, buf_bytes);
      const Token expected = model.next(want);
      fuzz::expect(got_blocks == expected, "the block scanner's token kind differs");
      fuzz::expect(got_bytes == expected, "the byte scanner's token kind differs");
      if (expected == TK_WORD || expected == TK_STRING) {
        fuzz::expect(want == buf_blocks, "the block scanner's token text differs");
        fuzz::expect(want == buf_bytes, "the byte scanner's token text differs");
      }
    }
    expect_same_position(blocks, model, "the block scanner stands elsewhere");
    expect_same_position(bytes, model, "the byte scanner stands elsewhere");
    const std::string printed = model.printed;
    model.printed.clear();
    fuzz::expect(blocks.new_output() == printed, "the block scanner printed otherwise");
    fuzz::expect(bytes.new_output() == printed, "the byte scanner printed otherwise");
    if (model.at_eof && step % 7 == 5) break;
  }
  return 0;
}
