// The data directives (.byte, .hword, .word) and the layout directives
// (.org, .block, .wantsize, .file). Each runs in both passes and advances
// the counters by the same amount in each.
#include "output/directives.h"

#include <cstring>

#include "assemble/operands.h"
#include "common/files.h"
#include "common/input_path.h"
#include "output/stream.h"
#include "source/scanner.h"
#include "symbols/expression.h"

namespace {

bool is_end(Token token) { return token == TK_EOL || token == TK_EOF; }

// Reads a directive's next value into buf: TK_WORD or TK_STRING, or TK_FAIL
// after the message `missing`, which names the statement's line, when the
// line has ended.
Token required_value(AsmState& s, char* buf, const char* missing) {
  const Token token = next_token(s, buf);
  if (token == TK_FAIL) return TK_FAIL;
  if (is_end(token)) {
    diagnose(s, missing, static_cast<long>(statement_line(s, token)));
    return TK_FAIL;
  }
  return token;
}

// Reads the end of a directive's line: ST_OK, or ST_FAIL after the message
// when another value follows.
Status line_end(AsmState& s) {
  const Token token = next_token(s, s.scan.token);
  if (token == TK_FAIL) return ST_FAIL;
  if (is_end(token)) return ST_OK;
  return diagnose(s, "Error in line %ld : Too many parameters!",
                  static_cast<long>(s.scan.line_number));
}

// Counts the values of .hword or .word in pass 2 without evaluating them.
Status size_units(AsmState& s, int width, const char* missing) {
  char scratch[TOKEN_SIZE];
  Token token = required_value(s, scratch, missing);
  if (token == TK_FAIL) return ST_FAIL;
  for (;;) {
    // A quoted string is no value, in this pass as in the next.
    if (token == TK_STRING)
      return diagnose(s, "Illegal Parameter in line %d!", static_cast<int>(s.scan.line_number));
    Status st = width == 2 ? emit_hword(s, 0, false, s.scan.line_number)
                           : emit_word(s, 0, false, s.scan.line_number);
    if (st == ST_FAIL) return ST_FAIL;
    token = next_token(s, scratch);
    if (token == TK_FAIL) return ST_FAIL;
    if (is_end(token)) return ST_DONE;
  }
}

// Evaluates and emits the values of .hword or .word in pass 3.
Status emit_units(AsmState& s, int width) {
  for (;;) {
    Token token = next_token(s, s.scan.token);
    if (token == TK_FAIL) return ST_FAIL;
    if (is_end(token)) return ST_OK;
    if (token == TK_STRING)
      return diagnose(s, "Illegal Parameter in line %d!", static_cast<int>(s.scan.line_number));
    const std::optional<int32_t> value = evaluate_expression(s, s.scan.token);
    if (!value) {
      return diagnose(s, "Illegal Parameter in line %d!", static_cast<int>(s.scan.line_number));
    }
    const int32_t v = *value;
    Status st;
    if (width == 2) {
      if (v < -32768 || v > 65535) {
        return diagnose(s, "Error! Overflow at line %d!", static_cast<int>(s.scan.line_number));
      }
      st = emit_hword(s, v & 0xFFFF, true, s.scan.line_number);
    } else {
      st = emit_word(s, v, true, s.scan.line_number);
    }
    if (st == ST_FAIL) return ST_FAIL;
  }
}

// Emits every byte of an opened file; false when it could not be read.
Status emit_file(AsmState& s, ReadStream& file, bool emit, int32_t line, bool& read_failed) {
  uint8_t block[1 << 14];
  for (;;) {
    size_t n = file.read(block, sizeof block);
    if (n == 0) {
      read_failed = file.failed();
      return ST_OK;
    }
    if (emit_bytes(s, block, n, emit, line) == ST_FAIL) return ST_FAIL;
  }
}

}  // namespace

Status dir_byte(AsmState& s, bool emit) {
  for (;;) {
    Token token = next_token(s, s.scan.token);
    if (token == TK_FAIL) return ST_FAIL;
    if (is_end(token)) return ST_OK;
    if (token == TK_STRING) {
      const size_t length = std::strlen(s.scan.token);
      if (emit_bytes(s, reinterpret_cast<const uint8_t*>(s.scan.token), length, emit,
                     s.scan.line_number) == ST_FAIL) {
        return ST_FAIL;
      }
      continue;
    }
    const std::optional<int32_t> value = evaluate_expression(s, s.scan.token);
    // In pass 2 a value that cannot be evaluated yet still counts one byte.
    if (emit && !value) {
      return diagnose(s, "Illegal Parameter in line %d!", static_cast<int>(s.scan.line_number));
    }
    const int32_t v = value.value_or(0);
    if (v < -128 || v > 255)
      return diagnose(s, "Error! Overflow at line %d!", static_cast<int>(s.scan.line_number));
    if (emit_byte(s, v & 0xFF, emit, s.scan.line_number) == ST_FAIL) return ST_FAIL;
  }
}

Status size_hword(AsmState& s) {
  return size_units(s, 2, "Error in line %ld :  Missing value(s) after .hword!");
}

Status size_word(AsmState& s) {
  return size_units(s, 4, "Error in line %ld :  Missing value(s) after .word!");
}

Status dir_hword(AsmState& s) { return emit_units(s, 2); }

Status dir_word(AsmState& s) { return emit_units(s, 4); }

Status dir_org(AsmState& s) {
  if (required_value(s, s.scan.token, "Error in line %ld : Parameter missing after .org!") ==
      TK_FAIL) {
    return ST_FAIL;
  }
  // Code runs at addresses of any 32 bits, such as $80000400; the default
  // language stops at $7FFFFFFF.
  const OperandResult v = parse_operand(s, s.scan.token, s.extended ? OP_VALUE : OP_ADDRESS);
  if (!v.ok()) {
    return diagnose(s, "Error in line %ld : Invalid parameter!",
                    static_cast<long>(s.scan.line_number));
  }
  if (line_end(s) == ST_FAIL) return ST_FAIL;
  s.out.location = v.value;
  return ST_DONE;
}

Status dir_block(AsmState& s, bool emit) {
  const char* missing = "Error in line %ld :  Missing value(s) after .block!";
  char scratch[TOKEN_SIZE];
  if (required_value(s, scratch, missing) == TK_FAIL) return ST_FAIL;
  const OperandResult count = parse_operand(s, scratch, OP_UNSIGNED16);
  if (!count.ok()) {
    return diagnose(s, "Error in line %d : Invalid Parameter1!",
                    static_cast<int>(s.scan.line_number));
  }
  if (required_value(s, scratch, missing) == TK_FAIL) return ST_FAIL;
  const OperandResult fill = parse_operand(s, scratch, OP_CODE10);
  if (!fill.ok() || fill.value < 0 || fill.value > 255) {
    return diagnose(s, "Error in line %d : Invalid Parameter2!",
                    static_cast<int>(s.scan.line_number));
  }
  return emit_fill(s, static_cast<uint8_t>(fill.value), static_cast<uint32_t>(count.value) & 0xFFFF,
                   emit, s.scan.line_number);
}

Status dir_wantsize(AsmState& s, bool emit) {
  if (required_value(s, s.scan.token, "Error in line %ld :  Missing value(s) after .wantsize!") ==
      TK_FAIL) {
    return ST_FAIL;
  }
  const OperandResult wanted = parse_operand(s, s.scan.token, OP_ADDRESS);
  if (!wanted.ok()) {
    return diagnose(s, "Error in line %d : Invalid Parameter1!",
                    static_cast<int>(s.scan.line_number));
  }
  int32_t target = wanted.value;
  // The wanted size is that of the whole image, the header's bytes included.
  if (s.header.requested) target -= 64;
  if (s.out.bytes_written >= target) return ST_OK;
  const uint32_t missing =
      static_cast<uint32_t>(target) - static_cast<uint32_t>(s.out.bytes_written);
  return emit_fill(s, 0, missing, emit, s.scan.line_number);
}

Status dir_file(AsmState& s, bool emit) {
  if (required_value(s, s.scan.token, "Error in line %ld :  Missing FILENAME after .file!") ==
      TK_FAIL) {
    return ST_FAIL;
  }
  const std::string name = s.scan.token;
  // The end of the line is read before the file's bytes are counted.
  const int32_t line = s.scan.line_number;
  if (line_end(s) == ST_FAIL) return ST_FAIL;

  const std::string path = find_input(s, name);
  // The work file is read with its text in it.
  if (!s.work_file.fill_for_reading(s, path)) return ST_FAIL;
  ReadStream file;
  // In pass 3 the body file is being written and would be read back; a run
  // whose pass 2 read it is refused before pass 3 begins.
  bool read_failed = (emit && same_file(path, s.run.body_path)) || !file.open(path);
  if (!read_failed) note_input(s.files, path);
  if (!read_failed && emit_file(s, file, emit, line, read_failed) == ST_FAIL) return ST_FAIL;
  if (read_failed) {
    return diagnose(s, "Unable to open file >%s<!", name.c_str());
  }
  return ST_DONE;
}
