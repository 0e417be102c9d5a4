// Instruction statements. Pass 2 counts the operand tokens; pass 3 parses
// each operand and places its bits where the letters of the row's pattern
// stand. The layout of every row is worked out once from the table, so
// encoding is a few shifts and masks per operand.
#include "assemble/encoder.h"

#include <array>
#include <bit>
#include <cstring>

#include "assemble/insn_table.h"
#include "assemble/operands.h"
#include "source/scanner.h"

namespace {

constexpr int PATTERN_LENGTH = 32;

// What encoding an instruction of a row needs, side by side, worked out once
// from the row's pattern.
struct alignas(64) RowPlan {
  uint32_t fixed = 0;
  uint8_t operand_count = 0;
  uint8_t kind[3] = {};
  FieldPlan lower[3];
  FieldPlan upper[3];
};

const std::array<RowPlan, INSN_ROWS> ROW_PLANS = [] {
  std::array<RowPlan, INSN_ROWS> plans{};
  const InsnEntry* rows = insn_rows();
  for (int row = 0; row < INSN_ROWS; ++row) {
    const PatternLayout layout = layout_pattern(rows[row].pattern);
    RowPlan& plan = plans[row];
    plan.fixed = layout.fixed;
    plan.operand_count = rows[row].operand_count;
    for (int i = 0; i < 3; ++i) {
      plan.kind[i] = rows[row].operand_kind[i];
      plan.lower[i] = plan_field(layout.lower[i]);
      plan.upper[i] = plan_field(layout.upper[i]);
    }
  }
  return plans;
}();

// The bits of operand i of a row, parsed as `operand` (for a memory operand,
// its offset and its base).
inline uint32_t operand_bits(const RowPlan& plan, int i, const OperandResult& operand) {
  if (plan.kind[i] == OP_BASE_OFFSET) {
    return place_field(plan.lower[i], operand.value) | place_field(plan.upper[i], operand.base);
  }
  return place_field(plan.lower[i], operand.value);
}

// The row of the mnemonic in s.scan.token: the default language's, else with the
// extended language one of its own; -1 for neither.
int statement_row(const AsmState& s) {
  const int row = find_insn(s.scan.token);
  if (row >= 0 || !s.extended) return row;
  return find_extended_insn(s.scan.token);
}

// Reads at most `most` operand tokens (into `operands` when it is not null)
// and, when it has read that many, the token after them: ST_DONE with the
// number read in `count` and how the line ended in `last` (TK_EOL or
// TK_EOF), ST_TOO_MANY when another token follows, ST_FAIL after a scanner
// message.
Status read_operand_tokens(AsmState& s, int most, char (*operands)[TOKEN_SIZE], int& count,
                           Token& last) {
  char operand[TOKEN_SIZE];
  for (count = 0; count < most; ++count) {
    last = next_token(s, operands != nullptr ? operands[count] : operand);
    if (last == TK_FAIL) return ST_FAIL;
    if (last == TK_EOL || last == TK_EOF) return ST_DONE;
  }
  last = next_token(s, operand);
  if (last == TK_FAIL) return ST_FAIL;
  return last == TK_EOL || last == TK_EOF ? ST_DONE : ST_TOO_MANY;
}

// Reads the operand tokens of the instruction of `row` and the end of its
// line: ST_DONE with how the line ended in `last` and in `row` the form of
// the mnemonic that takes as many operands (with the extended language, one
// of several); ST_TOO_FEW or ST_TOO_MANY when no form does.
Status count_operands(AsmState& s, int& row, Token& last) {
  int count = 0;
  const Status read =
      read_operand_tokens(s, insn_most_operands(row, s.extended), nullptr, count, last);
  if (read != ST_DONE) return read;
  const int form = insn_form(row, count, s.extended);
  if (form < 0) return ST_TOO_FEW;
  row = form;
  return ST_DONE;
}

// The form of the mnemonic of `row` that takes as many operands as the rest
// of the line holds, when the mnemonic has several: the operand tokens are
// read ahead and the scanner is put back before them.
int form_on_line(AsmState& s, int row) {
  if (!insn_has_forms(row, s.extended)) return row;
  const ScanPosition start = scan_position(s);
  int form = row;
  Token last = TK_EOL;
  if (count_operands(s, form, last) != ST_DONE) form = row;
  return_to(s, start);
  return form;
}

// Parses operand i, `length` characters at text, and places its bits into
// the word; ST_FAIL after the message when it does not fit its kind.
[[gnu::always_inline]] inline Status encode_operand(AsmState& s, const RowPlan& plan, int i,
                                                    const char* text, size_t length,
                                                    uint32_t& word) {
  const auto kind = static_cast<OperandKind>(plan.kind[i]);
  const OperandResult operand = parse_operand(s, text, length, kind);
  if (!operand.ok()) return report_operand(s, operand, i, text, length);
  word |= operand_bits(plan, i, operand);
  return ST_OK;
}

// The word of an instruction of `row`: each operand, as `read` gives its
// text, parsed and placed in turn.
template <class Read>
Status encode_row(AsmState& s, int row, Read&& read, uint32_t& word) {
  const RowPlan& plan = ROW_PLANS[row];
  word = plan.fixed;
  for (int i = 0; i < plan.operand_count; ++i) {
    const char* text = nullptr;
    size_t length = 0;
    if (read(i, text, length) == ST_FAIL) return ST_FAIL;
    if (encode_operand(s, plan, i, text, length, word) == ST_FAIL) return ST_FAIL;
  }
  return ST_DONE;
}

}  // namespace

namespace {

// The messages of a statement whose operands were read as `got` says, or
// ST_DONE with the line that the word's diagnostics name.
Status finish_size(AsmState& s, Status got, int32_t first_line, Token last, int32_t& line) {
  switch (got) {
    case ST_TOO_MANY:
      return diagnose(s, "Error in line %ld : Too many parameters!", static_cast<long>(first_line));
    case ST_TOO_FEW:
      return diagnose(s, "Error in line %ld : Too few parameters!", static_cast<long>(first_line));
    case ST_DONE:
      break;
    default:
      return ST_FAIL;
  }
  // The end of the line has been read: the line counter has moved past the
  // statement unless the text ended there.
  line = statement_line(s, last);
  return ST_DONE;
}

}  // namespace

Status size_instruction(AsmState& s, int32_t& line) {
  const int32_t first_line = s.scan.line_number;
  int row = statement_row(s);
  if (row < 0) return ST_FAIL;
  Token last = TK_EOL;
  const Status got = count_operands(s, row, last);
  return finish_size(s, got, first_line, last, line);
}

Status size_operands(AsmState& s, int count, char (*operands)[TOKEN_SIZE], int32_t& line) {
  const int32_t first_line = s.scan.line_number;
  int read = 0;
  Token last = TK_EOL;
  Status got = read_operand_tokens(s, count, operands, read, last);
  if (got == ST_DONE && read < count) got = ST_TOO_FEW;
  return finish_size(s, got, first_line, last, line);
}

bool statement_transfers_control(const AsmState& s) {
  return insn_has_delay_slot(statement_row(s));
}

int instruction_row(const LineStatement& statement) {
  static_assert(INSN_COUNT <= UINT8_MAX + 1, "a statement's record keeps a default row in 8 bits");
  const int row = find_insn_word(statement.word(0), statement.length[0]);
  if (row < 0 || ROW_PLANS[row].operand_count != statement.count - 1) return -1;
  return row;
}

Status next_operand(AsmState& s, const char*& text, size_t& length) {
  const Token got = next_token(s, s.scan.token);
  if (got == TK_FAIL || got == TK_EOF) return ST_FAIL;
  if (got == TK_EOL) {
    return diagnose(s, "Error in line %ld : Too few parameters!",
                    static_cast<long>(statement_line(s, got)));
  }
  text = s.scan.token;
  length = std::strlen(s.scan.token);
  return ST_OK;
}

Status encode_instruction(AsmState& s, uint32_t& word) {
  const int row = statement_row(s);
  if (row < 0) return ST_FAIL;
  auto read_token = [&s](int, const char*& text, size_t& length) {
    return next_operand(s, text, length);
  };
  return encode_row(s, form_on_line(s, row), read_token, word);
}

Status encode_instruction_at(AsmState& s, int row, const char* at, const uint8_t* start, const uint8_t* length, uint32_t& word) {
  auto read_in_place = [=](int i, const char*& text, size_t& size) -> Status {
    text = at + start[i];
    size = length[i];
    return ST_OK;
  };
  return encode_row(s, row, read_in_place, word);
}

Status report_operand(AsmState& s, const OperandResult& failed, int i, const char* text,
                      size_t length) {
  if (failed.outcome == OperandOutcome::Reported) return ST_FAIL;
  return diagnose(s, "Error in line %ld : Par%d >%.*s< not of required size/type",
                  static_cast<long>(s.scan.line_number), i + 1, static_cast<int>(length), text);
}

uint32_t row_word(int row, const int32_t* values) {
  const RowPlan& plan = ROW_PLANS[row];
  uint32_t word = plan.fixed;
  for (int i = 0; i < plan.operand_count; ++i) word |= place_field(plan.lower[i], values[i]);
  return word;
}

FieldPlan plan_field(uint32_t mask) {
  FieldPlan plan;
  plan.mask = mask;
  if (mask == 0) return plan;
  plan.shift = static_cast<uint8_t>(std::countr_zero(mask));
  return plan;
}

PatternLayout layout_pattern(const char* pattern) {
  PatternLayout layout;
  for (int i = 0; i < PATTERN_LENGTH; ++i) {
    const uint32_t bit = 1u << (PATTERN_LENGTH - 1 - i);
    const char c = pattern[i];
    if (c == '1') layout.fixed |= bit;
    if (c >= 'a' && c <= 'c') layout.lower[c - 'a'] |= bit;
    if (c >= 'A' && c <= 'C') layout.upper[c - 'A'] |= bit;
  }
  return layout;
}
