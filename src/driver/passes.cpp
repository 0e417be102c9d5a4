#include "driver/passes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "assemble/encoder.h"
#include "assemble/insn_table.h"
#include "assemble/pseudo.h"
#include "common/files.h"
#include "common/memory_guard.h"
#include "output/directives.h"
#include "output/header.h"
#include "output/stream.h"
#include "source/classify.h"
#include "source/scanner.h"
#include "symbols/constants.h"
#include "symbols/symbol_table.h"

namespace {

// What pass 2 learns about the header while it walks the text.
struct HeaderWatch {
  bool header_met = false;         // a .v64header statement has been met
  bool wantsize_unheaded = false;  // a .wantsize ran before any .v64header
};

// Sets the scanner to the start of a pass's text. The work text held in
// the state is padded for the scanner; a text from elsewhere may not be.
// The markers that pass 1 spliced in are offsets in the text.
void start_pass(AsmState& s, const char* text) {
  if (s.work_file.text().holds_memory() && text == s.work_file.text().c_str()) {
    set_cursor_padded(s, text);
  } else {
    set_cursor(s, text);
  }
  s.scan.text_origin = reinterpret_cast<uintptr_t>(text);
  s.out.location = s.run.start_location;
  s.out.delay_slot_open = false;
  s.scan.line_number = 1;
  s.scan.at_eof = false;
  s.scan.include_index = 0;
}

// The first .v64header requests the header; a later one is reported and ignored.
void header_rule(AsmState& s, HeaderWatch& watch) {
  if (!watch.header_met) {
    watch.header_met = true;
    s.header.requested = true;
    return;
  }
  diagnose(s, "Multiple header statement ignored in line %ld!",
           static_cast<long>(s.scan.line_number));
}

// With --extended the word after a branch or jump stands in its delay slot,
// where a pseudo-instruction of two words would put its first half only.
// Both passes note where the image's byte count stands after each branch or
// jump (it only grows within a pass, whatever .org does, so a label or an
// .org between them leaves the next word in the slot) and refuse such a
// pseudo-instruction there.
void note_transfer(AsmState& s, bool transfers) {
  if (!transfers) return;
  s.out.delay_slot_open = true;
  s.out.delay_slot_at = s.out.bytes_written;
}

Status check_delay_slot(AsmState& s, int words, int32_t line, const std::string& mnemonic) {
  if (words < 2 || !s.out.delay_slot_open || s.out.bytes_written != s.out.delay_slot_at)
    return ST_OK;
  return diagnose(s, "Error in line %ld : >%s< takes two words and cannot stand in a delay slot!",
                  static_cast<long>(line), mnemonic.c_str());
}

// Pass 2: an instruction's operands are counted and its word reserved.
Status reserve_instruction(AsmState& s) {
  const bool transfers = s.extended && statement_transfers_control(s);
  int32_t line = 0;
  if (size_instruction(s, line) == ST_FAIL) return ST_FAIL;
  if (emit_word(s, 0, false, line) == ST_FAIL) return ST_FAIL;
  note_transfer(s, transfers);
  return ST_DONE;
}

// Pass 3: an instruction's operands are read and its word emitted; the end
// of the line is still unread, so the counter names the statement.
Status emit_instruction(AsmState& s) {
  const bool transfers = s.extended && statement_transfers_control(s);
  uint32_t word = 0;
  if (encode_instruction(s, word) == ST_FAIL) return ST_FAIL;
  if (emit_word(s, static_cast<int32_t>(word), true, s.scan.line_number) == ST_FAIL) return ST_FAIL;
  note_transfer(s, transfers);
  return ST_DONE;
}

// The record of an instruction alone on its line of the given row; `next`
// is where the next line begins, or null when it is not known.
StatementRecord line_record(const LineStatement& statement, int row, const char* next) {
  StatementRecord record;
  record.kind = SK_INSTRUCTION;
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

// Pass 2: an instruction alone on its line at the cursor, the usual
// statement, read, sized and kept for pass 3 in one step, together with the
// end of its line: true with the result in `status`, false with nothing
// read when the cursor stands before any other statement.
bool reserve_instruction_line(AsmState& s, PassRecords& records, Status& status) {
  LineStatement statement;
  if (!look_ahead_statement(s, statement)) return false;
  const int row = instruction_row(statement);
  if (row < 0) return false;
  const Token last = end_statement_line(s, statement);
  if (records.text != nullptr) {
    StatementRecord record = line_record(statement, row, last == TK_EOL ? s.scan.cursor : nullptr);
    record.at = static_cast<uint32_t>(statement.at - records.text);
    records.statements.push_back(record);
  }
  status = emit_word(s, 0, false, statement_line(s, last)) == ST_FAIL ? ST_FAIL : ST_DONE;
  if (s.extended) note_transfer(s, insn_has_delay_slot(row));
  return true;
}

// Pass 2: the statement whose first word was read from `at` up to
// `word_end` is kept for pass 3 with its kind; its size follows once its
// action has run.
void keep_statement(PassRecords& records, const char* at, const char* word_end,
                    StatementKind kind) {
  if (records.text == nullptr) return;
  StatementRecord record;
  record.at = static_cast<uint32_t>(at - records.text);
  record.kind = static_cast<uint8_t>(kind);
  record.keep_operands(static_cast<uint32_t>(std::min<ptrdiff_t>(word_end - at, UINT32_MAX)));
  records.statements.push_back(record);
}

// Pass 2: the last statement kept is given the bytes by which its action
// moved the location counter on from `before`.
void keep_size(PassRecords& records, int32_t before, int32_t after) {
  if (records.text == nullptr) return;
  StatementRecord& record = records.statements.back();
  if (record.kind == SK_INSTRUCTION) return;
  const int64_t advance = static_cast<int64_t>(after) - before;
  const bool fits = advance >= 0 && advance < StatementRecord::NO_SIZE;
  record.keep_size(fits ? static_cast<uint32_t>(advance) : StatementRecord::NO_SIZE);
}

// What pass 2 kept for the statement at the cursor, or null when it kept
// nothing there: the scanner and the look-ahead read the same from the
// same place in the same text.
const StatementRecord* kept_record(const AsmState& s, PassRecords& records) {
  if (records.text == nullptr || s.scan.at_eof) return nullptr;
  const auto at = static_cast<uint64_t>(s.scan.cursor - records.text);
  const std::vector<StatementRecord>& lines = records.statements;
  size_t index = records.next;
  while (index < lines.size() && lines[index].at < at) ++index;
  if (index == lines.size() || lines[index].at != at) {
    records.next = index;
    return nullptr;
  }
  records.next = index + 1;
  const StatementRecord& record = lines[index];
  // The records and the text are walked once, far apart; fetching ahead
  // hides the waits for memory.
  __builtin_prefetch(&record + 16);
  __builtin_prefetch(s.scan.cursor + 1024);
  return &record;
}

// Pass 3: the instruction alone on its line at the cursor encoded and
// emitted, and the end of its line read, in one step: true with the result
// in `status`, false with nothing read when the cursor stands before any
// other statement. `record` is what pass 2 kept there (with its words), or
// null when it kept nothing.
bool emit_instruction_line(AsmState& s, const StatementRecord* record, Status& status) {
  StatementRecord scanned;
  if (record == nullptr) {
    LineStatement statement;
    if (!look_ahead_statement(s, statement)) return false;
    const int row = instruction_row(statement);
    if (row < 0) return false;
    scanned = line_record(statement, row, nullptr);
    record = &scanned;
  }
  const char* const at = s.scan.cursor;
  uint32_t word = 0;
  status = ST_FAIL;
  if (encode_instruction_at(s, record->row, at, record->start + 1, record->length + 1, word) ==
          ST_FAIL ||
      emit_word(s, static_cast<int32_t>(word), true, s.scan.line_number) == ST_FAIL) {
    return true;
  }
  if (s.extended) note_transfer(s, insn_has_delay_slot(record->row));
  if (record->next != 0) {
    s.scan.cursor = at + record->next;
    ++s.scan.line_number;
  } else {
    end_statement_line(s, at + record->stop);
  }
  status = ST_DONE;
  return true;
}

Status syntax_error(AsmState& s, int32_t line) {
  return diagnose(s, "Syntax Error in line %d: %s!", static_cast<int>(line), s.scan.token);
}

// Pass 2 sizes a statement with the names defined above it, pass 3 with all
// of them, so a layout value that names a symbol defined further down (such
// as `.block c 0` above `c equ 4`, where pass 2 reads c as the digit 12) can
// move what follows. A label that pass 3 meets at another address than pass
// 2 gave it would make every use of it wrong: the run stops instead.
Status check_label(AsmState& s, int32_t line) {
  std::string_view name(s.scan.token);
  name.remove_suffix(1);
  if (!is_label(s, name) || label_value(s, name) == s.out.location) return ST_OK;
  return diagnose(
      s,
      "Error in line %ld : Label >%.*s< moved between passes! Define the names used by .org, "
      ".block and .wantsize above them.",
      static_cast<long>(line), static_cast<int>(name.size()), name.data());
}

// What a statement's action may need besides the state: pass 2's watch on
// the header; pass 3's statement line (the line of its first word) and
// the words pass 2 reserved for a pseudo-instruction (0 when not known).
struct PassContext {
  HeaderWatch* watch = nullptr;
  int32_t line = 0;
  int reserved_words = 0;
};

using Action = Status (*)(AsmState& s, PassContext& pass);

// What pass 2 and pass 3 do with a statement of one kind.
struct StatementActions {
  StatementKind kind;
  Action pass2;
  Action pass3;
};

// Pass 2: a pseudo-instruction's operands are read and its words reserved.
Status reserve_pseudo(AsmState& s) {
  const std::string mnemonic = s.scan.token;
  int words = 0;
  int32_t line = 0;
  if (size_pseudo(s, words, line) == ST_FAIL) return ST_FAIL;
  if (check_delay_slot(s, words, line, mnemonic) == ST_FAIL) return ST_FAIL;
  for (int i = 0; i < words; ++i) {
    if (emit_word(s, 0, false, line) == ST_FAIL) return ST_FAIL;
  }
  note_transfer(s, pseudo_transfers_control(mnemonic.c_str()));
  return ST_DONE;
}

// Pass 3: a pseudo-instruction's operands are read and as many words emitted
// as pass 2 reserved.
Status emit_pseudo(AsmState& s, int reserved) {
  const std::string mnemonic = s.scan.token;
  const int32_t line = s.scan.line_number;
  Expansion expansion;
  if (expand_pseudo(s, reserved, expansion) == ST_FAIL) return ST_FAIL;
  if (check_delay_slot(s, expansion.count, line, mnemonic) == ST_FAIL) return ST_FAIL;
  for (int i = 0; i < expansion.count; ++i) {
    const auto word = static_cast<int32_t>(expansion.words[i]);
    if (emit_word(s, word, true, s.scan.line_number) == ST_FAIL) return ST_FAIL;
  }
  note_transfer(s, pseudo_transfers_control(mnemonic.c_str()));
  return ST_DONE;
}

Status do_nothing(AsmState&, PassContext&) { return ST_OK; }
Status pass_line_over(AsmState& s, PassContext&) {
  skip_line(s);
  return ST_OK;
}
Status refuse(AsmState& s, PassContext& pass) { return syntax_error(s, pass.line); }

// Each statement kind with its action in pass 2 (which sizes it and defines
// the symbols) and in pass 3 (which emits it).
constexpr StatementActions STATEMENT_ACTIONS[] = {
    {SK_UNKNOWN, do_nothing, refuse},
    {SK_LABEL, [](AsmState& s, PassContext&) { return define_label(s); },
     [](AsmState& s, PassContext& p) { return check_label(s, p.line); }},
    // The rest of the line is passed over in both passes, so both size the
    // same statements.
    {SK_EQU,
     [](AsmState& s, PassContext&) {
       const Status status = define_constant(s);
       if (status != ST_FAIL) skip_line(s);
       return status;
     },
     pass_line_over},
    {SK_INSTRUCTION, [](AsmState& s, PassContext&) { return reserve_instruction(s); },
     [](AsmState& s, PassContext&) { return emit_instruction(s); }},
    {SK_BYTE, [](AsmState& s, PassContext&) { return dir_byte(s, false); },
     [](AsmState& s, PassContext&) { return dir_byte(s, true); }},
    {SK_HWORD, [](AsmState& s, PassContext&) { return size_hword(s); },
     [](AsmState& s, PassContext&) { return dir_hword(s); }},
    {SK_WORD, [](AsmState& s, PassContext&) { return size_word(s); },
     [](AsmState& s, PassContext&) { return dir_word(s); }},
    {SK_ORG, [](AsmState& s, PassContext&) { return dir_org(s); },
     [](AsmState& s, PassContext&) { return dir_org(s); }},
    {SK_ALIGN2,
     [](AsmState& s, PassContext&) { return align_fill(s, 2, false, s.scan.line_number); },
     [](AsmState& s, PassContext&) { return align_fill(s, 2, true, s.scan.line_number); }},
    {SK_ALIGN4,
     [](AsmState& s, PassContext&) { return align_fill(s, 4, false, s.scan.line_number); },
     [](AsmState& s, PassContext&) { return align_fill(s, 4, true, s.scan.line_number); }},
    {SK_ALIGN8,
     [](AsmState& s, PassContext&) { return align_fill(s, 8, false, s.scan.line_number); },
     [](AsmState& s, PassContext&) { return align_fill(s, 8, true, s.scan.line_number); }},
    {SK_WANTSIZE,
     [](AsmState& s, PassContext& p) {
       if (!p.watch->header_met) p.watch->wantsize_unheaded = true;
       return dir_wantsize(s, false);
     },
     [](AsmState& s, PassContext&) { return dir_wantsize(s, true); }},
    {SK_BLOCK, [](AsmState& s, PassContext&) { return dir_block(s, false); },
     [](AsmState& s, PassContext&) { return dir_block(s, true); }},
    {SK_FILE, [](AsmState& s, PassContext&) { return dir_file(s, false); },
     [](AsmState& s, PassContext&) { return dir_file(s, true); }},
    {SK_NOCHANGEBYTES, do_nothing,
     [](AsmState& s, PassContext&) {
       s.out.big_endian = true;
       return ST_OK;
     }},
    {SK_CHANGEBYTES, do_nothing,
     [](AsmState& s, PassContext&) {
       s.out.big_endian = false;
       return ST_OK;
     }},
    {SK_INCLUDE, do_nothing, refuse},
    {SK_V64HEADER,
     [](AsmState& s, PassContext& p) {
       header_rule(s, *p.watch);
       return ST_OK;
     },
     do_nothing},
    // The cartridge header's values are read in pass 3 only; in pass 2 they
    // must not be taken for statements of their own.
    {SK_ROMNAME, pass_line_over, [](AsmState& s, PassContext&) { return dir_romname(s); }},
    {SK_ROMID, pass_line_over, [](AsmState& s, PassContext&) { return dir_romid(s); }},
    {SK_MANUFACTURER, pass_line_over,
     [](AsmState& s, PassContext&) { return dir_manufacturer(s); }},
    {SK_ROMCOUNTRY, pass_line_over, [](AsmState& s, PassContext&) { return dir_romcountry(s); }},
    {SK_PSEUDO, [](AsmState& s, PassContext&) { return reserve_pseudo(s); },
     [](AsmState& s, PassContext& p) { return emit_pseudo(s, p.reserved_words); }},
};

// The rows of STATEMENT_ACTIONS by kind code; a code without a row has the
// actions of SK_UNKNOWN.
constexpr int KIND_CODES = SK_PSEUDO + 1;
constexpr std::array<StatementActions, KIND_CODES> ACTIONS_BY_KIND = [] {
  std::array<StatementActions, KIND_CODES> by_kind{};
  for (auto& row : by_kind) row = STATEMENT_ACTIONS[0];
  for (const StatementActions& row : STATEMENT_ACTIONS) by_kind[row.kind] = row;
  return by_kind;
}();

const StatementActions& actions_of(StatementKind kind) {
  const auto code = static_cast<unsigned>(kind);
  return code < KIND_CODES ? ACTIONS_BY_KIND[code] : ACTIONS_BY_KIND[SK_UNKNOWN];
}

// One walk of pass 2 over the text. The statements of the work text are
// kept for pass 3 (offsets are kept in 32 bits).
Status pass2_walk(AsmState& s, PassRecords& records, const char* text, HeaderWatch& watch) {
  start_pass(s, text);
  clear_symbols(s);
  // The constants of --define stand before the first line.
  for (const auto& [name, value] : s.run.definitions) add_constant(s, name.c_str(), value.c_str());
  records.statements.clear();
  records.next = 0;
  records.text = nullptr;
  const TextBuffer& work_text = s.work_file.text();
  if (s.scan.text_padded && text == work_text.c_str() && work_text.size() < UINT32_MAX) {
    records.text = text;
    records.statements.reserve(work_text.size() / 32);
    advise_huge_pages(records.statements.data(),
                      records.statements.capacity() * sizeof(StatementRecord));
  }
  for (;;) {
    // An instruction alone on its line, the usual statement, in one step.
    Status sized;
    if (reserve_instruction_line(s, records, sized)) {
      if (sized == ST_FAIL) return ST_FAIL;
      continue;
    }
    const char* const at = s.scan.cursor;
    Token token = next_token(s, s.scan.token);
    if (token == TK_FAIL) return ST_FAIL;
    if (token == TK_EOF) return ST_DONE;
    if (token != TK_WORD) continue;
    const char* const word_end = s.scan.cursor;
    const StatementKind kind = classify_statement(s, s.scan.token);
    keep_statement(records, at, word_end, kind);
    PassContext pass;
    pass.watch = &watch;
    const int32_t before = s.out.location;
    if (actions_of(kind).pass2(s, pass) == ST_FAIL) return ST_FAIL;
    keep_size(records, before, s.out.location);
  }
}

// What a walk of pass 2 changes besides the symbols and the position: taken
// back before the text is walked again.
struct WalkMarks {
  size_t printed = 0;
  bool div_zero_seen = false;
  int32_t bytes_written = 0;
  bool header_requested = false;
};

// The marks as the state stands now.
WalkMarks walk_marks(const AsmState& s) {
  return {s.console.pending_size(), s.symbols.div_zero_seen, s.out.bytes_written,
          s.header.requested};
}

// Takes back what walks have printed and changed since the marks.
void restore_marks(AsmState& s, const WalkMarks& marks) {
  s.console.truncate(marks.printed);
  s.symbols.div_zero_seen = marks.div_zero_seen;
  s.out.bytes_written = marks.bytes_written;
  s.header.requested = marks.header_requested;
}

// Walks the text again from the marks, knowing of a header.
Status walk_with_header(AsmState& s, PassRecords& records, const char* text, const WalkMarks& start,
                        HeaderWatch& watch) {
  restore_marks(s, start);
  s.header.requested = true;
  return pass2_walk(s, records, text, watch);
}

// A walk that failed after a .wantsize without having met a .v64header may
// have failed for want of the header's 64 bytes only: the text is walked
// again knowing of a header. When that walk meets a .v64header, its result
// and messages are pass 2's; else the first walk's failure stands as it was.
Status retry_with_header(AsmState& s, PassRecords& records, const char* text,
                         const WalkMarks& start) {
  const WalkMarks failed = walk_marks(s);
  const std::string failure = s.console.pending_text(start.printed);
  HeaderWatch again;
  Status status = walk_with_header(s, records, text, start, again);
  if (again.header_met) return status;
  s.console.truncate(start.printed);
  s.console.write(failure);
  restore_marks(s, failed);
  return ST_FAIL;
}

}  // namespace

Status run_pass2(AsmState& s, PassRecords& records, const char* text) {
  // A .wantsize counts the header's 64 bytes whenever the text holds a
  // .v64header, also one further down. When the walk meets the header only
  // after a .wantsize, the text is walked again from the same start knowing
  // of it, and what the first walk printed is taken back; so too when it
  // fails after a .wantsize before it has met any .v64header.
  const WalkMarks start = walk_marks(s);
  s.console.hold();
  HeaderWatch watch;
  Status status = pass2_walk(s, records, text, watch);
  if (watch.wantsize_unheaded && s.header.requested) {
    HeaderWatch again;
    status = walk_with_header(s, records, text, start, again);
  } else if (watch.wantsize_unheaded && status == ST_FAIL) {
    status = retry_with_header(s, records, text, start);
  }
  s.console.release();
  return status;
}

namespace {

// Pass 3: the kind of the statement whose first word is in s.scan.token, from
// pass 2's record when there is one. Classifying reads one token further for
// the kinds that the equ test gave; that token is read here too, so the
// cursor stands where classifying leaves it.
StatementKind statement_kind(AsmState& s, const StatementRecord* record) {
  if (record == nullptr) return classify_statement(s, s.scan.token);
  const auto kind = static_cast<StatementKind>(record->kind);
  if (kind == SK_EQU || kind == SK_UNKNOWN) next_is_equ(s);
  return kind;
}

// Pass 3: what pass 2 kept of the statement whose first word has just been
// read: its operands begin where the record says, and a pseudo-instruction
// keeps the words pass 2 reserved for it.
void take_operands(AsmState& s, const StatementRecord& record, const char* text,
                   PassContext& pass) {
  const uint32_t operands = record.operands();
  if (operands != 0) s.scan.cursor = text + record.at + operands;
  if (record.kind == SK_PSEUDO && record.bytes() != StatementRecord::NO_SIZE) {
    pass.reserved_words = static_cast<int>(record.bytes() / 4);
  }
}

}  // namespace

Status run_pass3(AsmState& s, PassRecords& records, const char* text) {
  start_pass(s, text);
  // What pass 2 kept holds for this very text only.
  if (records.text != text) records.text = nullptr;
  records.next = 0;
  s.out.bytes_written = 0;
  s.out.have_pending_byte = false;
  for (;;) {
    // An instruction alone on its line, the usual statement, in one step;
    // an observer hears of each statement in the loop below. A statement
    // that pass 2 kept without its words is no such instruction.
    const StatementRecord* record = kept_record(s, records);
    Status encoded;
    if (!s.observer && (record == nullptr || record->has_words()) &&
        emit_instruction_line(s, record, encoded)) {
      if (encoded == ST_FAIL) return ST_FAIL;
      continue;
    }
    Token token = next_token(s, s.scan.token);
    if (token == TK_FAIL) return ST_FAIL;
    if (token == TK_EOF) break;
    if (token != TK_WORD) continue;
    if (s.observer) {
      const auto word_end = static_cast<uint64_t>(s.scan.cursor - text);
      s.observer->statement(word_end - std::strlen(s.scan.token), s.out.location);
    }
    PassContext pass;
    pass.line = s.scan.line_number;
    if (record != nullptr) take_operands(s, *record, text, pass);
    if (actions_of(statement_kind(s, record)).pass3(s, pass) == ST_FAIL) return ST_FAIL;
  }
  if (s.observer) s.observer->statement(PassObserver::CLOSING_FILL, s.out.location);
  if (s.out.have_pending_byte) {
    s.console.write("\nWarning: 1 Byte unwritten. Add '.align4' to bottom of code!\n");
  }
  return close_image(s);
}

namespace {

// Makes the work text the work file's, unless it is that already.
bool load_work_text(AsmState& s, PassRecords& records) {
  const Status loaded = s.work_file.load(s);
  // The buffer's memory serves again; what pass 2 kept of its old text no
  // longer holds.
  if (loaded != ST_DONE) records.text = nullptr;
  return loaded != ST_FAIL;
}

}  // namespace

Status load_and_run_pass2(AsmState& s, PassRecords& records) {
  const Status status = guard_memory(s.console, [&] {
                          if (!load_work_text(s, records)) return ST_FAIL;
                          return run_pass2(s, records, s.work_file.text().c_str());
                        }).value_or(ST_FAIL);
  return status == ST_FAIL ? ST_FAIL : ST_OK;
}

namespace {

// Pass 3 up to the closing of the body file, which is opened here.
Status open_and_run_pass3(AsmState& s, PassRecords& records) {
  if (!s.out.stream.open(s.run.body_path)) {
    return diagnose(s, "Could not open target file!");
  }
  // Opening the body file has emptied it; when that is the work file too,
  // its text is read as it is now.
  s.work_file.emptied(s.run.body_path);
  if (!load_work_text(s, records)) return ST_FAIL;
  const Status status = run_pass3(s, records, s.work_file.text().c_str());
  if (s.observer && status != ST_FAIL) s.observer->walked(s.work_file.text().view());
  return status;
}

}  // namespace

Status load_and_run_pass3(AsmState& s, PassRecords& records) {
  // A pass that runs out of memory closes the body file as any failed pass does.
  Status status =
      guard_memory(s.console, [&] { return open_and_run_pass3(s, records); }).value_or(ST_FAIL);
  // A write error may surface only when the last bytes are flushed; one that
  // an emit met has been reported there and has failed the pass already.
  if (!s.out.stream.close() && status != ST_FAIL) {
    s.console.write("\nWrite Error!");
    status = ST_FAIL;
  }
  s.work_file.release();
  records.text = nullptr;
  std::vector<StatementRecord>().swap(records.statements);
  return status == ST_FAIL ? ST_FAIL : ST_OK;
}
