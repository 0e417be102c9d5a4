// Instruction statements. Pass 2 counts the operand tokens and reserves a
// word; pass 3 parses each operand and places its bits where the letters of
// the row's pattern stand. The layout of every row is worked out once from
// the table, so encoding is a few shifts and masks per operand.
#include "assemble/encoder.h"

#include <array>
#include <bit>
#include <cstring>

#include "assemble/insn_table.h"
#include "assemble/operand_memo.h"
#include "assemble/operands.h"
#include "output/stream.h"
#include "source/scanner.h"
#include "symbols/symbol_table.h"

namespace {

constexpr int PATTERN_LENGTH = 32;

// Where the bits of one field go: a field whose letters stand side by side
// takes one shift and mask.
struct FieldPlan {
  uint32_t mask = 0;
  uint8_t shift = 0;
  bool side_by_side = true;
};

FieldPlan plan_field(uint32_t mask) {
  FieldPlan plan;
  plan.mask = mask;
  if (mask == 0) return plan;
  plan.shift = static_cast<uint8_t>(std::countr_zero(mask));
  const uint32_t run = mask >> plan.shift;
  plan.side_by_side = (run & (run + 1)) == 0;
  return plan;
}

// place_field for a planned field.
inline uint32_t place(const FieldPlan& field, int32_t value) {
  if (field.side_by_side) return (static_cast<uint32_t>(value) << field.shift) & field.mask;
  return place_field(field.mask, value);
}

// What encoding an instruction of a row needs, side by side, worked out once
// from the row's pattern.
struct alignas(64) RowPlan {
  uint32_t fixed = 0;
  uint8_t operand_count = 0;
  uint8_t kind[3] = {};
  FieldPlan lower[3];
  FieldPlan upper[3];
};

const std::array<RowPlan, INSN_COUNT> ROW_PLANS = [] {
  std::array<RowPlan, INSN_COUNT> plans{};
  const InsnEntry* rows = insn_rows();
  for (int row = 0; row < INSN_COUNT; ++row) {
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

// The bits of operand i of a row, parsed as `value` (for a memory operand,
// the parts left in s.mem_offset and s.mem_base).
inline uint32_t place_operand_bits(const AsmState& s, const RowPlan& plan, int i, int32_t value) {
  if (plan.kind[i] == OP_BASE_OFFSET) {
    return place(plan.lower[i], s.mem_offset) | place(plan.upper[i], s.mem_base);
  }
  return place(plan.lower[i], value);
}

// Reads the operand tokens as check_operand_count does and also tells how
// the line ended: TK_EOL or TK_EOF in `last` after ST_DONE.
Status count_operands(AsmState& s, const char* mnemonic, Status& last) {
  const int count = insn_operand_count(mnemonic);
  char operand[TOKEN_SIZE];
  for (int i = 0; i < count; ++i) {
    Status got = next_token(s, operand);
    if (got == ST_FAIL) return ST_FAIL;
    if (got == TK_EOL || got == TK_EOF) return ST_TOO_FEW;
  }
  last = next_token(s, operand);
  if (last == ST_FAIL) return ST_FAIL;
  if (last == TK_EOL || last == TK_EOF) return ST_DONE;
  return ST_TOO_MANY;
}

}  // namespace

Status check_operand_count(AsmState& s, const char* mnemonic) {
  Status last = TK_EOL;
  return count_operands(s, mnemonic, last);
}

Status size_instruction(AsmState& s) {
  const int32_t line = s.line_number;
  Status last = TK_EOL;
  switch (count_operands(s, s.token, last)) {
    case ST_TOO_MANY:
      return diagnose(s, "Error in line %ld : Too many parameters!", static_cast<long>(line));
    case ST_TOO_FEW:
      return diagnose(s, "Error in line %ld : Too few parameters!", static_cast<long>(line));
    case ST_DONE:
      break;
    default:
      return ST_FAIL;
  }
  // The end of the line has been read: the line counter has moved past the
  // statement unless the text ended there.
  const int32_t word_line = statement_line(s, last);
  return emit_word(s, 0, false, word_line) == ST_FAIL ? ST_FAIL : ST_DONE;
}

namespace {

// Parses operand i, which is in s.token, and places its bits into the word;
// ST_FAIL after the message when it does not fit its kind. `declined` tells
// that parse_plain_operand has declined the operand already.
Status place_operand(AsmState& s, const RowPlan& plan, int i, size_t length, uint32_t& word,
                     bool declined = false) {
  const auto kind = static_cast<OperandKind>(plan.kind[i]);
  const int32_t value = declined ? parse_declined_operand(s, s.token, length, kind)
                                 : parse_operand(s, s.token, length, kind);
  if (s.operand_error == ST_FAIL) {
    return diagnose(s, "Error in line %ld : Par%d >%s< not of required size/type",
                    static_cast<long>(s.line_number), i + 1, s.token);
  }
  word |= place_operand_bits(s, plan, i, value);
  return ST_OK;
}

// The row of a plain statement whose first word is a mnemonic with as many
// operands as the statement has further words, or -1.
int plain_row(const PlainStatement& statement) {
  const int row = find_insn_word(statement.word(0), statement.length[0]);
  if (row < 0 || ROW_PLANS[row].operand_count != statement.count - 1) return -1;
  return row;
}

}  // namespace

Status encode_instruction(AsmState& s) {
  const int row = find_insn(s.token);
  if (row < 0) return ST_FAIL;
  const RowPlan& plan = ROW_PLANS[row];
  uint32_t word = plan.fixed;
  for (int i = 0; i < plan.operand_count; ++i) {
    Status got = next_token(s, s.token);
    if (got == ST_FAIL || got == TK_EOF) return ST_FAIL;
    if (got == TK_EOL) {
      return diagnose(s, "Error in line %ld : Too few parameters!",
                      static_cast<long>(statement_line(s, got)));
    }
    if (place_operand(s, plan, i, std::strlen(s.token), word) == ST_FAIL) return ST_FAIL;
  }
  // The end of the line is still unread, so the counter names the statement.
  return emit_word(s, static_cast<int32_t>(word), true, s.line_number) == ST_FAIL ? ST_FAIL
                                                                                  : ST_DONE;
}

namespace {

// The record of a plain statement of the given row; `next` is where the
// next line begins, or null when it is not known.
PlainRecord plain_record(const PlainStatement& statement, int row, const char* next) {
  PlainRecord record;
  record.row = static_cast<uint8_t>(row);
  record.stop = statement.stop;
  if (next != nullptr && static_cast<size_t>(next - statement.at) <= UINT8_MAX) {
    record.next = static_cast<uint8_t>(next - statement.at);
  }
  static_assert(sizeof record.start == sizeof statement.start);
  std::memcpy(record.start, statement.start, sizeof record.start);
  std::memcpy(record.length, statement.length, sizeof record.length);
  return record;
}

// Notes a plain instruction of pass 2 for pass 3, once its line has been read.
void note_plain(AsmState& s, const PlainStatement& statement, int row, Status last) {
  PlainRecord record = plain_record(statement, row, last == TK_EOL ? s.cursor : nullptr);
  record.at = static_cast<uint32_t>(statement.at - s.plain_text);
  s.plain_records.push_back(record);
}

// What pass 2 noted at the cursor, or null when it noted nothing there: the
// look-ahead would find the same, since the text is the same.
const PlainRecord* noted_plain(AsmState& s) {
  if (s.plain_text == nullptr || s.at_eof) return nullptr;
  const auto at = static_cast<uint64_t>(s.cursor - s.plain_text);
  const std::vector<PlainRecord>& records = s.plain_records;
  size_t index = s.plain_next;
  while (index < records.size() && records[index].at < at) ++index;
  if (index == records.size() || records[index].at != at) {
    s.plain_next = index;
    return nullptr;
  }
  s.plain_next = index + 1;
  const PlainRecord& record = records[index];
  // The notes and the text are walked once, far apart; fetching ahead
  // hides the waits for memory.
  __builtin_prefetch(&record + 16);
  __builtin_prefetch(s.cursor + 1024);
  return &record;
}

}  // namespace

bool size_plain_instruction(AsmState& s, Status& status) {
  PlainStatement statement;
  if (!scan_plain_statement(s, statement)) return false;
  const int row = plain_row(statement);
  if (row < 0) return false;
  // What the pass loop and size_instruction read: the mnemonic, the
  // operands and the end of the line.
  const Status last = end_plain_statement(s, statement);
  if (s.plain_text != nullptr) note_plain(s, statement, row, last);
  const int32_t word_line = statement_line(s, last);
  status = emit_word(s, 0, false, word_line) == ST_FAIL ? ST_FAIL : ST_DONE;
  return true;
}

namespace {

// An operand through the memo of pass 3: its bits placed into the word
// from what an earlier parse of the same text kept, or from a parse that
// is kept now. False, with nothing placed, where parse_plain_operand
// declines the operand.
bool place_remembered(AsmState& s, OperandMemo& memo, const RowPlan& plan, int i, const char* text,
                      size_t length, uint32_t& word) {
  const auto kind = static_cast<OperandKind>(plan.kind[i]);
  bool found = false;
  MemoEntry& e = memo.entry(text, length, kind, found);
  if (!found) {
    if (kind == OP_RELATIVE) {
      if (!plain_branch_target(s, text, length, e.value, e.label)) return false;
    } else {
      if (!parse_plain_operand(s, text, length, kind, e.value)) return false;
      if (kind == OP_BASE_OFFSET) {
        e.value = s.mem_offset;
        e.base = s.mem_base;
      }
    }
    e.valid = true;
  }
  s.operand_error = ST_OK;
  switch (kind) {
    case OP_RELATIVE: {
      int32_t distance = 0;
      if (!branch_distance(s, e.value, e.label, distance)) return false;
      word |= place(plan.lower[i], distance);
      return true;
    }
    case OP_BASE_OFFSET:
      s.mem_offset = e.value;
      s.mem_base = e.base;
      [[fallthrough]];
    default:
      word |= place_operand_bits(s, plan, i, e.value);
      return true;
  }
}

// What the pass loop and encode_instruction do with the plain instruction
// that `record` describes at the cursor: each operand read in turn, and then
// the end of the line. The usual operands are taken where they stand; any
// other is read into s.token first, as next_token would.
Status encode_recorded(AsmState& s, const PlainRecord& record) {
  const RowPlan& plan = ROW_PLANS[record.row];
  const char* const at = s.cursor;
  uint32_t word = plan.fixed;
  for (int i = 0; i < plan.operand_count; ++i) {
    const auto kind = static_cast<OperandKind>(plan.kind[i]);
    const char* const text = at + record.start[i + 1];
    const size_t length = record.length[i + 1];
    int32_t value = 0;
    // A register, the most usual operand, when no symbol can have its name.
    if (kind == OP_REGISTER && !may_be_register_name(s) && register_shape(text, length, value)) {
      s.operand_error = ST_OK;
      word |= place(plan.lower[i], value);
      continue;
    }
    // The memo needs the division flag clear, as the shortcuts do.
    if (s.operand_memo != nullptr && length <= OperandMemo::LONGEST && !s.div_zero_seen) {
      if (place_remembered(s, *s.operand_memo, plan, i, text, length, word)) continue;
    } else if (parse_plain_operand(s, text, length, kind, value)) {
      word |= place_operand_bits(s, plan, i, value);
      continue;
    }
    take_plain_word(s, text, length, s.token);
    if (place_operand(s, plan, i, length, word, true) == ST_FAIL) return ST_FAIL;
  }
  if (emit_word(s, static_cast<int32_t>(word), true, s.line_number) == ST_FAIL) return ST_FAIL;
  if (record.next != 0) {
    s.cursor = at + record.next;
    ++s.line_number;
  } else {
    end_plain_statement(s, at + record.stop);
  }
  return ST_DONE;
}

}  // namespace

bool encode_plain_instruction(AsmState& s, Status& status) {
  if (const PlainRecord* noted = noted_plain(s)) {
    status = encode_recorded(s, *noted);
    return true;
  }
  PlainStatement statement;
  if (!scan_plain_statement(s, statement)) return false;
  const int row = plain_row(statement);
  if (row < 0) return false;
  status = encode_recorded(s, plain_record(statement, row, nullptr));
  return true;
}

void fill_field(char* text, char letter, int32_t value) {
  for (int i = PATTERN_LENGTH; i >= 1; --i) {
    if (text[i] != letter) continue;
    text[i] = (value & 1) ? '1' : '0';
    value >>= 1;
  }
}

uint32_t read_pattern_word(const char* text) {
  uint32_t word = 0;
  for (int i = 1; i <= PATTERN_LENGTH; ++i) word = (word << 1) | (text[i] == '1' ? 1u : 0u);
  return word;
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

uint32_t place_field(uint32_t mask, int32_t value) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t run = mask >> shift;
  if ((run & (run + 1)) == 0) return (static_cast<uint32_t>(value) << shift) & mask;
  // Letters apart from one another: each takes the next bit of the value,
  // the rightmost first, the sign beyond the value's width.
  uint32_t bits = 0;
  for (uint32_t rest = mask; rest != 0; rest &= rest - 1) {
    if (value & 1) bits |= rest & (~rest + 1);
    value >>= 1;
  }
  return bits;
}
