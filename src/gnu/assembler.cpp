// The GNU syntax's statements, two passes over the source: pass 1 sizes
// every statement and places the labels in their sections, pass 2 computes
// the bytes with every address known. The sections are then laid out and
// their bytes, with the gaps between them, go out through the shared emit
// procedures from the origin on.
#include "gnu/assembler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <bit>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "assemble/encoder.h"
#include "assemble/insn_table.h"
#include "common/files.h"
#include "common/input_path.h"
#include "common/kinds.h"
#include "common/name_index.h"
#include "common/run_files.h"
#include "common/streams.h"
#include "gnu/expansion.h"
#include "gnu/expression.h"
#include "gnu/lexer.h"
#include "gnu/macros.h"
#include "gnu/mnemonics.h"
#include "gnu/registers.h"
#include "gnu/sections.h"
#include "output/stream.h"
#include "output/symbol_file.h"

namespace gnu {

namespace {

constexpr int MAX_INCLUDE_DEPTH = 64;
// The largest power of two `.align` takes.
constexpr int64_t MOST_ALIGN_POWER = 28;
// The bit of an instruction's entry in known_then_ (above its operands'
// bits) that marks an address macro of a symbol not defined above it.
constexpr uint8_t OPEN_TO_END = 0x80;
// The bit that marks an address GNU cannot take: a difference of symbols
// not folded where the statement stands.
constexpr uint8_t TOO_COMPLEX = 0x40;

struct Symbol {
  int section = SECTION_ABSOLUTE;
  int64_t value = 0;
  int pass = 0;        // the pass that defined it last
  bool label = false;  // a label, which one place defines
  bool equiv = false;  // defined by .equiv, which nothing may redefine
  uint32_t stretch = NO_STRETCH;  // a label's stretch of its section
  int late = -1;       // the late definition it has, or -1
  // A constant whose value pass 2 gives it again where pass 1 did: set to
  // a known constant, not late, by `=`, .set, .equ or the command line.
  bool certain = false;
  // Set in pass 1 from a value not known there (a numbered label not met
  // yet, "2f"): until pass 2 it is a symbol not yet known, as GNU takes it.
  bool unknown = false;
  size_t order = 0;    // its place among the symbols, by first definition
};

// A symbol defined as a distance across stretches: its expression, worked
// out each time the symbol is used, with "." where the definition stood.
struct LateDefinition {
  std::vector<Token> tokens;
  int64_t location = 0;
  int location_section = SECTION_ABSOLUTE;
  uint32_t location_stretch = NO_STRETCH;
};

// One statement as the layer sees it.
struct Stmt {
  const Token* t = nullptr;
  size_t n = 0;
  uint32_t line = 0;
  std::string_view file;
  uint32_t frame = 0;  // the expansion that made it, 0 for none
};

// The operands of an instruction: token ranges between commas.
struct Operand {
  const Token* t = nullptr;
  size_t n = 0;
};

// The settings .set changes, which .set push and pop keep.
struct Settings {
  bool noreorder = false;
  bool noat = false;
  bool nomacro = false;
};


// The mnemonics whose floating-point register may be written "$N".
bool takes_numbered_float(const char* m) {
  for (const char* name : {"mfc1", "mtc1", "dmfc1", "dmtc1", "lwc1", "ldc1", "swc1", "sdc1"}) {
    if (std::strcmp(m, name) == 0) return true;
  }
  return false;
}

// The register a name token spells, as the lexer found it.
Register register_of(const Token& t) { return t.reg_decided() ? unpack_register(t.reg()) : find_register(t.text); }

// The low `size` bytes (up to eight) of the value at `out`, most
// significant first.
void store_big_endian(uint8_t* out, uint64_t value, int size) {
  const uint64_t first_high = std::endian::native == std::endian::little ? __builtin_bswap64(value) : value;
  std::memcpy(out, reinterpret_cast<const uint8_t*>(&first_high) + (8 - size), static_cast<size_t>(size));
}

// Whether the text is one of the names.
bool is_one_of(std::string_view text, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

// Whether the token is the operator `text` (never empty).
bool is_op(const Token& t, std::string_view text) {
  return t.kind == TokenKind::OPERATOR && t.text.size() == text.size() && t.text[0] == text[0] &&
         (text.size() == 1 || t.text == text);
}

// Whether an operand ends in a base register, "(NAME)", that is not an
// operand of an operator before it ("8*($t2)" is an expression).
bool ends_in_base(const Operand& op) {
  const size_t n = op.n;
  if (n < 3 || !is_op(op.t[n - 1], ")") || !is_op(op.t[n - 3], "(") || op.t[n - 2].kind != TokenKind::NAME) {
    return false;
  }
  return n < 4 || op.t[n - 4].kind != TokenKind::OPERATOR || is_op(op.t[n - 4], ")");
}

struct DirectiveRow;

class Assembler final : public SymbolSource, public ExpansionHost {
 public:
  Assembler(AsmState& s, const GnuOptions& options, SymbolList* symbols)
      : s_(s),
        options_(options),
        symbols_out_(symbols),
        symbols_(0, NameHash{s.symbols.labels.index.key()}),
        expansion_(*this) {}

  Status run();

  SymbolInfo lookup(std::string_view name) const override;
  std::string_view section_name(int section) const override {
    if (section < 1 || static_cast<size_t>(section) > sections_.size()) return "*UND*";
    return sections_[static_cast<size_t>(section) - 1].name;
  }

 private:
  using Directive = void (Assembler::*)(const Stmt&, const Token*, size_t);

  // Passes and sources.
  void start_pass(int pass);
  void walk_text(std::string_view text, std::string_view file, int depth, uint32_t first_line = 1,
                 uint32_t frame = 0);
  void keep_and_assemble(const Stmt& st, int depth);

  // What the expansions ask of the statements.
  void report(const Place& at, const char* kind, const std::string& text) override;
  ExprResult evaluate_here(const Token* t, size_t n) override { return expr(t, n); }
  bool symbol_defined(std::string_view name) override {
    return symbols_.count(std::string(name)) != 0;
  }
  void read_text(std::string_view text, std::string_view file, uint32_t first_line, uint32_t frame,
                 int depth) override {
    walk_text(text, file, depth, first_line, frame);
  }
  void assemble_statement(const Place& at, const Token* t, size_t n, int depth) override {
    keep_and_assemble({t, n, at.line, kept_file_name(at.file), at.frame}, depth);
  }
  // A line of its own among the progress text.
  void print_line(const std::string& text) override { s_.console.write("\n" + text + "\n"); }
  void replay();
  std::string_view kept_file_name(std::string_view name);
  void statement(const Stmt& st, int depth);
  const std::string* source_text(const std::string& name);

  // Diagnostics.
  void message(const Stmt& st, const char* kind, const std::string& text);
  void emit_message(const std::string& lines);
  void error(const Stmt& st, const std::string& text) {
    ++errors_;
    message(st, "Error", text);
  }
  void warning(const Stmt& st, const std::string& text) { message(st, "Warning", text); }
  std::string statement_text(const Stmt& st, size_t from) const;

  // Symbols.
  void define_label(const Stmt& st, std::string_view name);
  void define_local(const Stmt& st, uint64_t number);
  void define_symbol(const Stmt& st, std::string_view name, const Token* t, size_t n, bool equiv);
  void flush_pending_labels(uint64_t to);
  bool keep_late(std::string_view name, const Token* t, size_t n, const Value& v) const;
  void new_stretch() { ++stretches_[cur_]; }
  // A message GNU gives at the end of its input: after every message of
  // the statements, before those that need the addresses.
  void message_at_end(const Stmt& st, const char* kind, std::string text, bool with_line);
  Symbol& defined(std::string_view name) {
    auto found = symbols_.find(name);
    if (found == symbols_.end()) found = symbols_.emplace(std::string(name), Symbol{}).first;
    Symbol& sym = found->second;
    if (sym.order == 0) sym.order = symbols_.size();
    return sym;
  }
  void list_symbols(SymbolList& list) const;

  // Values.
  ExprResult expr(const Token* t, size_t n) const;
  // The value of the tokens, evaluated once a statement: the macro unit and
  // the encoder both ask for an instruction's operands.
  const ExprResult& operand_value(const Token* t, size_t n, bool relocations = true);
  bool value_certain(const Token* t, size_t n, bool relocations = true);
  bool plain_instruction(const Stmt& st, std::string_view m, uint8_t flags, const std::vector<Operand>& ops,
                         size_t index, int row);
  bool plain_value(const Token* t, size_t n, int64_t& out);
  bool word_known_whole(int row, const std::vector<Operand>& ops);
  // The value of an operand that must be one whole expression; null after
  // its message (the expression's error, or junk after it).
  const ExprResult* whole_expression(const Stmt& st, const Operand& op, bool relocations = true);
  // A directive's failed expression: its error, and the junk GNU finds
  // where it reads on.
  void expression_error(const Stmt& st, const ExprResult& r, const Token* t, size_t n);
  // The address a branch or jump operand names: false after the message;
  // true with no address in pass 1 and while a symbol it needs is not known.
  bool operand_address(const Stmt& st, const Operand& op, std::optional<int64_t>& address,
                       int64_t* in_section = nullptr);
  bool resolve(const Stmt& st, const Value& v, int64_t& out);
  bool constant_operand(const Stmt& st, const Token* t, size_t n, int64_t& out);
  bool end_of_operands(const Stmt& st, const Token* t, const ExprResult& r, size_t n);
  bool count_operand(const Stmt& st, const Operand& op, int64_t& out);

  // Bytes.
  Section& current() { return sections_[cur_]; }
  uint64_t& here() { return pos_[cur_]; }
  void put(const uint8_t* data, size_t size);
  void put_fill(uint8_t value, uint64_t count);
  void put_value(uint64_t value, int size);
  void auto_align(uint64_t size);
  void record_align(uint64_t align) { current().align = std::max(current().align, align); }
  void align_to(const Stmt& st, uint64_t align, bool explicit_fill, uint8_t fill);
  void decide_code_gaps();
  void put_code_gap(uint64_t gap);
  int section_index(std::string_view name);
  void switch_to(std::string_view name);

  // Directives, one procedure per rule.
  void dir_ignore(const Stmt&, const Token*, size_t) {}
  void dir_data(const Stmt& st, const Token* t, size_t n, int size, bool align);
  void dir_byte(const Stmt& st, const Token* t, size_t n) { dir_data(st, t, n, 1, false); }
  void dir_half(const Stmt& st, const Token* t, size_t n) { dir_data(st, t, n, 2, true); }
  void dir_word(const Stmt& st, const Token* t, size_t n) { dir_data(st, t, n, 4, true); }
  void dir_dword(const Stmt& st, const Token* t, size_t n) { dir_data(st, t, n, 8, true); }
  void dir_float(const Stmt& st, const Token* t, size_t n, int size);
  void dir_single(const Stmt& st, const Token* t, size_t n) { dir_float(st, t, n, 4); }
  void dir_double(const Stmt& st, const Token* t, size_t n) { dir_float(st, t, n, 8); }
  void dir_string(const Stmt& st, const Token* t, size_t n, bool terminated);
  void dir_ascii(const Stmt& st, const Token* t, size_t n) { dir_string(st, t, n, false); }
  void dir_asciz(const Stmt& st, const Token* t, size_t n) { dir_string(st, t, n, true); }
  void dir_space(const Stmt& st, const Token* t, size_t n);
  void dir_fill(const Stmt& st, const Token* t, size_t n);
  void dir_align(const Stmt& st, const Token* t, size_t n, bool power);
  void dir_align_power(const Stmt& st, const Token* t, size_t n) { dir_align(st, t, n, true); }
  void dir_balign(const Stmt& st, const Token* t, size_t n) { dir_align(st, t, n, false); }
  void dir_org(const Stmt& st, const Token* t, size_t n);
  void dir_text(const Stmt&, const Token*, size_t) { switch_to(".text"); }
  void dir_data_section(const Stmt&, const Token*, size_t) { switch_to(".data"); }
  void dir_bss(const Stmt&, const Token*, size_t) { switch_to(".bss"); }
  void dir_rdata(const Stmt&, const Token*, size_t) {
    switch_to(".rodata");
    record_align(16);
  }
  void dir_section(const Stmt& st, const Token* t, size_t n);
  void dir_set(const Stmt& st, const Token* t, size_t n);
  void dir_equ(const Stmt& st, const Token* t, size_t n, bool equiv);
  void dir_equ_plain(const Stmt& st, const Token* t, size_t n) { dir_equ(st, t, n, false); }
  void dir_equiv(const Stmt& st, const Token* t, size_t n) { dir_equ(st, t, n, true); }
  void dir_incbin(const Stmt& st, const Token* t, size_t n);
  void dir_header(const Stmt& st, const Token* t, size_t n);
  void dir_header_field(const Stmt& st, const Token* t, size_t n);
  void dir_wantsize(const Stmt& st, const Token* t, size_t n);
  void run_directive(const Stmt& st, size_t index, const Token* ops, size_t count);
  static std::span<const DirectiveRow> directive_rows();
  const std::string* find_file(const Stmt& st, const Token* t, size_t n, std::string& name);
  const std::vector<Operand>& directive_operands(const Token* t, size_t n);

  // Instructions.
  void begin_instruction();
  void instruction(const Stmt& st, size_t at);
  bool macro_instruction(const Stmt& st, std::string_view m, uint8_t flags, const std::vector<Operand>& ops,
                         size_t index, int row);
  bool is_macro(const MacroStatement& ms, int row);
  bool unfolded_address(const Stmt& st, size_t index, const Value& v);
  // `keep`: the operand's bit in known_then_ is set (false for a statement
  // no macro takes, which only the warnings concern).
  bool macro_operand(const Stmt& st, const Operand& op, size_t index, int i, MacroOperand& out,
                     Value& value, bool keep = true);
  bool encode_row(const Stmt& st, int row, const std::vector<Operand>& ops, uint32_t& word);
  // What the encoder asks of a row's mnemonic, decided once a row.
  enum : uint8_t { TRAIT_DECIDED = 1, TRAIT_ANY_FILE = 2, TRAIT_NUMBERED = 4, TRAIT_UNSIGNED = 8 };
  uint8_t row_traits(int row);
  // What a register position takes besides a register of its own file.
  enum class AlsoTakes : uint8_t { NOTHING, ANY_FILE, NUMBERED };
  bool register_operand(const Stmt& st, const Operand& op, RegisterFile file, int32_t& out,
                        AlsoTakes also = AlsoTakes::NOTHING);
  // The first case: a token the lexer found a register's name in, or any
  // name while no symbol holds a register.
  Register named_register(const Token& t) const {
    if (t.reg_decided()) {
      const Register reg = unpack_register(t.reg());
      if (reg.file != RegisterFile::NONE || !register_symbols_) return reg;
    }
    return named_register_of_symbol(t);
  }
  Register named_register_of_symbol(const Token& t) const;
  bool immediate_operand(const Stmt& st, const Operand& op, int index, int64_t low, int64_t high,
                         int32_t& out);
  bool branch_operand(const Stmt& st, const Operand& op, int32_t& out);
  bool jump_operand(const Stmt& st, const Operand& op, int32_t& out);
  bool memory_operand(const Stmt& st, const Operand& op, int32_t& offset, int32_t& base);
  void emit_insn(const Stmt& st, uint32_t word, bool transfers);
  // GNU warns once a statement that it names $at under `.set at`.
  void warn_of_at(const Stmt& st) {
    if (!at_warned_) warning(st, "used $at without \".set noat\"");
    at_warned_ = true;
  }
  void invalid(const Stmt& st) { error(st, "invalid operands `" + statement_text(st, insn_at_) + "'"); }

  AsmState& s_;
  const GnuOptions& options_;
  SymbolList* symbols_out_;  // where the symbols go after a run, when asked for
  int pass_ = 1;
  int errors_ = 0;
  bool heading_printed_ = false;
  std::unordered_set<std::string> reported_;  // pass 1's message lines
  // The includes refused as recursive, by where they stand: a file read
  // again through another include refuses them once.
  std::set<std::pair<std::string_view, uint32_t>> recursive_refused_;
  std::vector<Section> sections_;
  std::vector<uint64_t> pos_;
  std::vector<uint32_t> stretches_;  // each section's current stretch
  size_t cur_ = 0;
  // Looked up by a view of the name, with no string made for it, and
  // hashed under the run's key: names made to collide cannot make the
  // table slow, and no output depends on the order of its slots.
  struct NameHash {
    using is_transparent = void;
    NameKey key;
    size_t operator()(std::string_view name) const { return name_hash(name, key); }
  };
  std::unordered_map<std::string, Symbol, NameHash, std::equal_to<>> symbols_;
  std::vector<LateDefinition> late_;
  bool register_symbols_ = false;  // some symbol has been set to a register
  mutable int late_depth_ = 0;  // late definitions being worked out
  struct EndMessage {
    std::string file;
    uint32_t line;
    const char* kind;
    std::string text;
    bool with_line;
  };
  std::vector<EndMessage> end_messages_;
  // Numbered local labels: where each definition of a number stands, in
  // order, as pass 1 found them, and how many this pass has met.
  std::map<uint64_t, std::vector<std::pair<int, int64_t>>> locals_;
  std::map<uint64_t, size_t> locals_met_;
  std::vector<std::string> pending_labels_;
  Settings settings_;
  std::vector<Settings> pushed_;
  bool delay_slot_ = false;   // the next instruction stands in a delay slot
  // An instruction or `.set noreorder` has been met, in any section: no
  // later alignment gives its section's gaps a 16-bit nop.
  bool gaps_stay_zero_ = false;
  bool at_warned_ = false;  // the instruction being encoded has warned of $at
  // Instruction statements met this pass, and for each of pass 1's a bit
  // per operand that was a constant known there: GNU sizes a macro by what
  // it knows when it meets the statement, and pass 2 keeps that size.
  size_t insn_count_ = 0;
  std::vector<uint8_t> known_then_;
  size_t insn_at_ = 0;        // the mnemonic's token in the statement being encoded
  int operand_shift_ = 0;     // 1 in a two-operand form, whose messages count as written
  std::deque<std::pair<std::string, std::string>> files_;  // name, text
  // Names of the files included, which the statements of each hold a view
  // of while it is read: a deque, which keeps them in place as it grows.
  std::deque<std::string> include_names_;
  std::vector<const std::string*> including_;  // the texts of the includes being read
  // The statements of pass 1, their tokens side by side in one vector, and
  // the names they report (a deque, which keeps each name in place).
  struct RecordedStmt {
    const Token* t;      // its tokens, in recorded_tokens_
    uint32_t n;          // its tokens: 0 for a bare kept word and a mark
    uint32_t line;       // a mark's: its text's index in walked_
    uint32_t frame;
    uint32_t file;       // its name's index in file_names_
    // An instruction whose word pass 1 knew whole (registers and numbers
    // only, no branch or jump offset): pass 2 places the word again.
    uint32_t word = 0;
    uint8_t kept = 0;  // KEPT_WORD, with KEPT_TRANSFERS for a word with a delay slot
    // A directive's row of the table, plus one, as pass 1 found it; 0 for
    // another statement.
    uint8_t directive = 0;
  };
  static_assert(sizeof(RecordedStmt) == 32);
  // KEPT_BARE: a run of kept words of no labels, placed with no statement
  // read (no observer asks for their text); TEXT_BEGINS/TEXT_ENDS: where a file's
  // text read begins and ends, for the listing; KEPT_DATA: a data directive
  // whose values pass 1 knew for certain.
  enum : uint8_t {
    KEPT_WORD = 1, KEPT_TRANSFERS = 2, KEPT_BARE = 4, TEXT_BEGINS = 8, TEXT_ENDS = 16, KEPT_DATA = 32
  };
  // Pass 1 keeps the instruction's word, which pass 2 places again after
  // the statement's labels and mnemonic, the only tokens it keeps.
  void keep_word(uint32_t word, bool transfers) {
    reading_->kept = static_cast<uint8_t>(KEPT_WORD | (transfers ? KEPT_TRANSFERS : 0));
    reading_->word = word;
    kept_tokens_ = insn_at_ + 1;
  }
  void place_kept_word(const RecordedStmt& r) {
    begin_instruction();
    ++insn_count_;
    put_value(r.word, 4);
    delay_slot_ = (r.kept & KEPT_TRANSFERS) != 0;
  }
  // The index of a name kept_file_name keeps.
  // The last one asked for, most often, is told by its characters' address.
  uint32_t kept_file_index(std::string_view kept) {
    return kept.data() == last_file_data_ && last_file_data_ != nullptr ? last_file_index_ : other_file_index(kept);
  }
  uint32_t other_file_index(std::string_view kept);
  uint32_t last_file_index_ = 0;
  const char* last_file_data_ = nullptr;  // the characters of file_names_[last_file_index_]
  std::vector<uint32_t> bare_words_;  // the words of the bare kept ones, in order
  // The values of data directives that pass 1 knew for certain, for pass 2
  // to place again: for each, a head (the count of values, their size and
  // whether they align) and the values; a kept statement's `word` is where
  // its head stands.
  std::vector<uint64_t> kept_data_;
  void place_kept_data(size_t at);
  // The entry of the statement pass 1 is reading, or null.
  RecordedStmt* reading_ = nullptr;
  const RecordedStmt* replaying_ = nullptr;  // pass 2's, likewise
  size_t messages_ = 0;  // messages given so far
  size_t kept_tokens_ = 0;  // a kept word's tokens up to its mnemonic
  std::vector<RecordedStmt> recorded_;
  std::vector<std::string_view> walked_;
  TokenStore recorded_tokens_{true};
  std::deque<std::string> file_names_;
  uint64_t wantsize_ = 0;
  bool header_seen_ = false;
  std::vector<Operand> insn_operands_;  // the operands of the instruction being encoded
  std::vector<Operand> directive_operands_;  // those of the directive being read
  std::string mnemonic_;                // the mnemonic of the instruction being encoded, lowered
  MnemonicTable mnemonics_;             // each spelling of a mnemonic, decided once
  std::string directive_;               // the statement's directive in lower case, likewise
  struct KeptValue {
    const Token* t = nullptr;
    size_t n = 0;
    bool relocations = true;
    ExprResult result;
  };
  std::array<KeptValue, 8> kept_values_;  // the statement's values so far (operand_value)
  size_t values_kept_ = 0;
  // For each row of the instruction table: whether a macro has its
  // mnemonic (1, 0; -1 not yet asked).
  std::vector<int8_t> names_macro_ = std::vector<int8_t>(INSN_ROWS, -1);
  // Macros, repetitions and conditionals, decided in pass 1.
  Expansion expansion_;
  std::vector<uint8_t> row_traits_ = std::vector<uint8_t>(INSN_ROWS, 0);
  // is_macro's answers by row and key (1, 0; -1 not yet asked).
  std::vector<int8_t> macro_answers_;
};

// ---- passes ---------------------------------------------------------------

void Assembler::start_pass(int pass) {
  pass_ = pass;
  if (sections_.empty()) {
    for (const char* name : {".text", ".data", ".bss"}) {
      Section sec;
      sec.name = name;
      flags_from_name(sec);
      sec.align = 16;
      sections_.push_back(std::move(sec));
    }
  }
  pos_.assign(sections_.size(), 0);
  stretches_.assign(sections_.size(), 0);
  cur_ = 0;
  settings_ = {};
  pushed_.clear();
  pending_labels_.clear();
  locals_met_.clear();
  delay_slot_ = false;
  gaps_stay_zero_ = false;
  for (Section& sec : sections_) sec.nop16_gaps = false;
  insn_count_ = 0;
  for (const auto& [name, value] : options_.definitions) {
    Symbol& sym = defined(name);
    sym.section = SECTION_ABSOLUTE;
    sym.value = value;
    sym.pass = pass;
    sym.certain = true;
  }
}

const std::string* Assembler::source_text(const std::string& name) {
  for (const auto& [file, text] : files_) {
    if (file == name) return &text;
  }
  TextBuffer buffer;
  if (!load_whole_file(name, buffer)) return nullptr;
  note_input(s_.files, name);
  files_.emplace_back(name, std::string(buffer.view()));
  return &files_.back().second;
}

// Pass 1 reads the text; each statement's tokens are kept, in the order the
// statements were met (an include's after the include's own), for pass 2.
// The directives of macros, repetitions and conditionals act here and are
// not kept: pass 2 meets only the statements they made.
void Assembler::walk_text(std::string_view text, std::string_view file, int depth,
                          uint32_t first_line, uint32_t frame) {
  // Its statements' tokens are lexed where pass 2 reads them.
  Lexer lexer(text, file, first_line, recorded_tokens_);
  Statement raw;
  if (frame == 0) {  // a file's text, which the listing shows: where it begins
    recorded_.push_back({nullptr, 0, static_cast<uint32_t>(walked_.size()), 0, kept_file_index(kept_file_name(file)), 0,
                         TEXT_BEGINS});
    walked_.push_back(text);
  }
  std::string_view name;  // the kept name of the statements so far, asked again after a marker
  while (lexer.next_statement(raw)) {
    if (raw.count == 0) continue;
    if (raw.file != name) name = kept_file_name(raw.file);
    const Stmt st = {raw.tokens, raw.count, raw.line, name, frame};
    const Step step = expansion_.control(st.t, st.n, {st.file, st.line, frame}, lexer, depth);
    if (step == Step::STOP) break;
    if (step == Step::ASSEMBLE) {
      keep_and_assemble(st, depth);
    } else if (recorded_tokens_.last(st.t, st.n)) {  // a statement not kept
      recorded_tokens_.drop_from(st.t);
    }
    if (expansion_.stopping()) break;
  }
  if (frame == 0) recorded_.push_back({nullptr, 0, 0, 0, kept_file_index(kept_file_name(file)), 0, TEXT_ENDS});
  for (const LexWarning& w : lexer.warnings()) {
    Stmt at;
    at.line = w.line;
    at.file = file;
    at.frame = frame;
    warning(at, w.text);
  }
}

void Assembler::keep_and_assemble(const Stmt& st, int depth) {
  // A statement of a text walk_text reads is lexed into the kept tokens;
  // one an expansion made is copied there.
  const Token* kept = recorded_tokens_.last(st.t, st.n) ? st.t : recorded_tokens_.append(st.t, st.n);
  recorded_.push_back({kept, static_cast<uint32_t>(st.n), st.line, st.frame, kept_file_index(st.file)});
  const size_t at = recorded_.size() - 1;
  reading_ = &recorded_[at];
  statement(st, depth);
  reading_ = nullptr;
  // Of an instruction whose word is kept, pass 2 reads the labels and the
  // mnemonic only: its operands' tokens are dropped; with no label and no
  // observer, which would ask for its text, it reads none.
  RecordedStmt& r = recorded_[at];
  if ((r.kept & (KEPT_WORD | KEPT_DATA)) == 0 || at + 1 != recorded_.size() || !recorded_tokens_.last(r.t, r.n)) return;
  if ((r.kept & KEPT_DATA) != 0 || kept_tokens_ > 1 || s_.observer != nullptr || bare_words_.size() >= UINT32_MAX) {
    r.n = static_cast<uint32_t>(kept_tokens_);
    recorded_tokens_.drop_from(r.t + r.n);
    return;
  }
  // A bare word: its tokens dropped, its word kept in bare_words_, and one
  // entry for a run of them (`line`: the first's index, `n`: how many;
  // KEPT_TRANSFERS the last's).
  recorded_tokens_.drop_from(r.t);
  bare_words_.push_back(r.word);
  const uint8_t transfers = r.kept & KEPT_TRANSFERS;
  if (at > 0 && (recorded_[at - 1].kept & KEPT_BARE) != 0) {
    RecordedStmt& run = recorded_[at - 1];
    ++run.n;
    run.kept = static_cast<uint8_t>(KEPT_WORD | KEPT_BARE | transfers);
    recorded_.pop_back();
  } else {
    r.n = 1;
    r.line = static_cast<uint32_t>(bare_words_.size() - 1);
    r.kept |= KEPT_BARE;
  }
}

// Pass 2 meets the statements pass 1 kept, with no text read again; a run
// of bare kept words is placed at once, as `statement` would place each.
void Assembler::replay() {
  for (const RecordedStmt& r : recorded_) {
    if ((r.kept & KEPT_BARE) != 0) {
      // Each word begins an instruction (which sets the same state each
      // time) and is put big-endian: the run's bytes go to `put` in chunks.
      begin_instruction();
      insn_count_ += r.n;
      uint8_t bytes[256];
      for (uint32_t k = 0; k < r.n;) {
        size_t size = 0;
        for (; k < r.n && size < sizeof bytes; ++k, size += 4) {
          store_big_endian(bytes + size, bare_words_[r.line + k], 4);
        }
        put(bytes, size);
      }
      delay_slot_ = (r.kept & KEPT_TRANSFERS) != 0;
    } else if (r.n > 0) {
      replaying_ = &r;
      statement({r.t, r.n, r.line, file_names_[r.file], r.frame}, 0);
      replaying_ = nullptr;
    } else if (s_.observer == nullptr) {
    } else if ((r.kept & TEXT_ENDS) != 0) {
      s_.observer->source_ends();
    } else if ((r.kept & TEXT_BEGINS) != 0) {
      s_.observer->source_begins(file_names_[r.file], walked_[r.line]);
    }
  }
}

uint32_t Assembler::other_file_index(std::string_view kept) {
  size_t i = 0;
  while (i < file_names_.size() && file_names_[i].data() != kept.data()) ++i;
  if (i == file_names_.size()) file_names_.emplace_back(kept);  // a name kept_file_name did not keep, kept now
  last_file_data_ = file_names_[i].data();
  return last_file_index_ = static_cast<uint32_t>(i);
}

// The name a statement reports, held for both passes: a line marker's name
// lives in its lexer, which pass 2 no longer has.
std::string_view Assembler::kept_file_name(std::string_view name) {
  if (!file_names_.empty() && file_names_.back() == name) return file_names_.back();
  for (const std::string& kept : file_names_) {
    if (kept == name) return kept;
  }
  file_names_.emplace_back(name);
  return file_names_.back();
}

Status Assembler::run() {
  // The source's text, which the tokens view until the run ends.
  std::string_view text;
  TextBuffer kept;
  size_t start = 0;
  if (options_.text != nullptr) {
    text = *options_.text;
  } else if (s_.work_file.take_kept_source(kept, start)) {
    text = kept.view().substr(start);
  } else {
    const std::string* loaded = source_text(s_.run.source_path);
    if (loaded == nullptr) {
      s_.console.write("\nFile not found/readable!");
      return ST_FAIL;
    }
    text = *loaded;
  }
  start_pass(1);
  // A statement of the source takes about sixteen bytes of it: room for
  // that many is set aside at once, and only what the statements fill is
  // ever touched. (A source of more than a quarter of a gigabyte grows it
  // as it goes.) The tokens take room block by block.
  const size_t expected = std::min<size_t>(text.size(), size_t{1} << 28);
  recorded_.reserve(expected / 16);
  walk_text(text, s_.run.source_path, 0);
  if (!expansion_.halted()) expansion_.end_of_source(kept_file_name(s_.run.source_path));
  for (const EndMessage& m : end_messages_) {
    if (std::strcmp(m.kind, "Error") == 0) ++errors_;
    Stmt at;
    at.file = m.file;
    at.line = m.line;
    if (m.with_line) {
      message(at, m.kind, m.text);
    } else {
      emit_message(m.file + ": " + m.kind + ": " + m.text + "\n");
    }
  }
  end_messages_.clear();
  if (errors_ > 0) return ST_FAIL;
  // Pass 1's sizes stand; pass 2 fills the same offsets.
  std::vector<uint64_t> sizes = pos_;
  for (size_t i = 0; i < sections_.size(); ++i) {
    sections_[i].size = sizes[i];
    // Pass 2 writes each section's bytes into room set aside once.
    if (!sections_[i].nobits) sections_[i].bytes.reserve(sizes[i]);
  }
  const uint64_t end = lay_out(sections_, options_.origin);
  start_pass(2);
  replay();
  for (size_t i = 0; i < sections_.size() && errors_ == 0; ++i) {
    if (pos_[i] != sizes[i]) {
      Stmt at;
      at.file = s_.run.source_path;
      error(at, "section `" + sections_[i].name + "' changed its size between the passes");
    }
  }
  if (errors_ > 0) return ST_FAIL;

  // The image: the placed sections with bytes, each padded to its size,
  // in address order, the gaps between them zero.
  std::vector<const Section*> order;
  for (Section& sec : sections_) {
    if (!sec.nobits) pad_to_size(sec);
    if (sec.placed && !sec.nobits && sec.size > 0 && sec.address < end) order.push_back(&sec);
  }
  std::sort(order.begin(), order.end(),
            [](const Section* a, const Section* b) { return a->address < b->address; });
  // The body file is the run's own: an input of that name would be lost.
  const std::vector<std::string> body_file = {s_.run.body_path};
  if (const std::string* clash = output_naming_input(s_.files, body_file)) {
    s_.console.print("\nOutput file >%s< is also an input of this run!", clash->c_str());
    s_.console.write("\nBuild Aborted!\n");
    return ST_FAIL;
  }
  if (!s_.out.stream.open(s_.run.body_path)) {
    s_.console.write_error(s_.run.source_path + ": Error: can't open " + s_.run.body_path +
                           " for writing: " + std::strerror(errno) + "\n");
    return ST_FAIL;
  }
  // The body starts at the first byte objcopy writes, behind the header.
  const uint64_t first = image_start(sections_, options_.origin, end);
  s_.out.location = static_cast<int32_t>(static_cast<uint32_t>(first));
  s_.out.bytes_written = 0;
  s_.out.big_endian = true;
  s_.out.have_pending_byte = false;
  uint64_t at = first;
  Status status = ST_OK;
  // The statements have told the observer their bytes; the image's are not theirs.
  PassObserver* const observer = std::exchange(s_.observer, nullptr);
  for (const Section* sec : order) {
    if (status == ST_FAIL) break;
    if (sec->address > at) status = emit_fill(s_, 0, static_cast<uint32_t>(sec->address - at), true, 0);
    if (status != ST_FAIL) status = emit_bytes(s_, sec->bytes.data(), sec->bytes.size(), true, 0);
    at = sec->address + sec->size;
  }
  if (status != ST_FAIL && end > at) status = emit_fill(s_, 0, static_cast<uint32_t>(end - at), true, 0);
  const uint64_t body = end - first + (s_.header.requested ? 64 : 0);
  if (status != ST_FAIL && wantsize_ > body) {
    status = emit_fill(s_, 0, static_cast<uint32_t>(wantsize_ - body), true, 0);
  }
  s_.observer = observer;
  if (!s_.out.stream.close() && status != ST_FAIL) {
    s_.console.write("\nWrite Error!");
    status = ST_FAIL;
  }
  if (status == ST_FAIL) delete_file(s_.run.body_path);
  if (status != ST_FAIL && symbols_out_) list_symbols(*symbols_out_);
  return status;
}

// Every symbol the source defined, with its final value: a label's (or a
// constant's of a section) is its section's address and its offset there;
// the low 32 bits, the value an address has in the 32-bit object.
void Assembler::list_symbols(SymbolList& list) const {
  std::vector<std::pair<size_t, const std::pair<const std::string, Symbol>*>> in_order;
  for (const auto& entry : symbols_) in_order.emplace_back(entry.second.order, &entry);
  std::sort(in_order.begin(), in_order.end());
  for (const auto& [order, entry] : in_order) {
    const Symbol& sym = entry->second;
    if (sym.section == SECTION_REGISTER) continue;  // a register, no address
    int64_t value = sym.value;
    if (sym.section > 0) {
      value += static_cast<int64_t>(sections_[static_cast<size_t>(sym.section) - 1].address);
    }
    SymbolEntry row{entry->first, static_cast<int32_t>(static_cast<uint32_t>(value))};
    (sym.label ? list.labels : list.constants).push_back(std::move(row));
  }
}

// ---- diagnostics ----------------------------------------------------------

void Assembler::message(const Stmt& st, const char* kind, const std::string& text) {
  emit_message(std::string(st.file) + ":" + std::to_string(st.line) + ": " + kind + ": " + text + "\n" +
               expansion_.trail(st.frame));
}

void Assembler::report(const Place& at, const char* kind, const std::string& text) {
  if (std::strcmp(kind, "Warning") != 0) ++errors_;
  if (at.line == 0) {
    emit_message(std::string(at.file) + ": " + kind + ": " + text + "\n" + expansion_.trail(at.frame));
    return;
  }
  message({nullptr, 0, at.line, at.file, at.frame}, kind, text);
}

// A message and the lines after it. Pass 1 gives each message, two alike
// of one line (or of the copies of a repetition) too; pass 2 meets pass 1's
// again and gives only those pass 1 did not give.
void Assembler::emit_message(const std::string& line) {
  ++messages_;
  if (pass_ == 1) {
    reported_.insert(line);
  } else if (reported_.count(line) != 0) {
    return;
  }
  if (!heading_printed_) {
    heading_printed_ = true;
    s_.console.write_error(s_.run.source_path + ": Assembler messages:\n");
  }
  s_.console.write_error(line);
}

void Assembler::message_at_end(const Stmt& st, const char* kind, std::string text, bool with_line) {
  if (pass_ != 1) return;
  end_messages_.push_back({std::string(st.file), st.line, kind, std::move(text), with_line});
}

// The statement from token `from` on as GNU quotes it: the mnemonic, a
// blank, and the operands with their blanks taken out.
std::string Assembler::statement_text(const Stmt& st, size_t from) const {
  if (from >= st.n) return "";
  std::string out(st.t[from].text);
  if (from + 1 >= st.n) return out;
  // The tokens' own texts, joined: a two-character operator written with
  // blanks between is a text of its own, not a view of the line.
  out += ' ';
  for (size_t i = from + 1; i < st.n; ++i) {
    const Token& t = st.t[i];
    if (t.kind == TokenKind::STRING) {
      out += '"';
      out += t.text;
      out += '"';
    } else {
      out += t.text;
    }
  }
  return out;
}

// ---- symbols --------------------------------------------------------------

SymbolInfo Assembler::lookup(std::string_view name) const {
  SymbolInfo info;
  info.state = pass_ == 1 ? SymbolState::NOT_YET_KNOWN : SymbolState::UNDEFINED;
  if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
    const uint64_t number = std::strtoull(std::string(name).c_str(), nullptr, 10);
    const bool back = name.back() == 'b';
    const auto met = locals_met_.find(number);
    const size_t count = met == locals_met_.end() ? 0 : met->second;
    const auto defs = locals_.find(number);
    if (defs == locals_.end()) return info;
    size_t index = back ? count - 1 : count;
    if (back && count == 0) return info;
    if (!back && pass_ == 1) return info;
    if (index >= defs->second.size()) return info;
    info.state = SymbolState::DEFINED;
    info.section = defs->second[index].first;
    info.value = defs->second[index].second;
    return info;
  }
  const auto it = symbols_.find(name);
  if (it == symbols_.end()) return info;
  // In pass 1 a symbol is known once defined (but for one set from a
  // value not known yet); in pass 2 every definition of pass 1 is known
  // from the start.
  if (it->second.unknown && pass_ == 1) return info;
  info.state = SymbolState::DEFINED;
  info.section = it->second.section;
  info.value = it->second.value;
  info.stretch = it->second.stretch;
  // A late symbol's value is its expression's with the labels where they
  // stand now, as they may have moved since it was defined.
  if (it->second.late >= 0 && late_depth_ < MAX_INCLUDE_DEPTH) {
    const LateDefinition& def = late_[static_cast<size_t>(it->second.late)];
    const ExprContext context{*this, def.location, def.location_section, def.location_stretch};
    ++late_depth_;
    const ExprResult r = evaluate(def.tokens.data(), def.tokens.size(), context);
    --late_depth_;
    if (r.ok && r.value.known) {
      info.section = r.value.section;
      info.value = r.value.number;
    }
    info.late = true;
  }
  return info;
}

void Assembler::define_label(const Stmt& st, std::string_view name) {
  Symbol& sym = defined(name);
  if (sym.pass == pass_ && (sym.label || sym.equiv)) {
    error(st, "symbol `" + std::string(name) + "' is already defined");
    return;
  }
  sym.section = static_cast<int>(cur_) + 1;
  sym.value = static_cast<int64_t>(here());
  sym.stretch = stretches_[cur_];
  sym.pass = pass_;
  sym.label = true;
  sym.certain = false;
  pending_labels_.emplace_back(name);
}

void Assembler::define_local(const Stmt&, uint64_t number) {
  size_t& met = locals_met_[number];
  auto& defs = locals_[number];
  const std::pair<int, int64_t> at = {static_cast<int>(cur_) + 1, static_cast<int64_t>(here())};
  if (pass_ == 1) defs.push_back(at);
  ++met;
  pending_labels_.push_back("\x01" + std::to_string(number) + ":" + std::to_string(met - 1));
}

// Labels defined since the last statement that emitted bytes move to `to`,
// the offset that an alignment has padded the counter to.
void Assembler::flush_pending_labels(uint64_t to) {
  for (const std::string& name : pending_labels_) {
    if (name[0] == '\x01') {
      const size_t colon = name.find(':');
      const uint64_t number = std::strtoull(name.c_str() + 1, nullptr, 10);
      const size_t index = std::strtoull(name.c_str() + colon + 1, nullptr, 10);
      auto& defs = locals_[number];
      if (pass_ == 1 && index < defs.size()) defs[index].second = static_cast<int64_t>(to);
      continue;
    }
    Symbol& sym = symbols_[name];
    sym.value = static_cast<int64_t>(to);
    sym.stretch = stretches_[cur_];
    sym.certain = false;
  }
  pending_labels_.clear();
}

void Assembler::define_symbol(const Stmt& st, std::string_view name, const Token* t, size_t n,
                              bool equiv) {
  const auto existing = symbols_.find(name);
  // A symbol holding a register counts as defined by none, .equiv's
  // included.
  if (existing != symbols_.end() && existing->second.pass == pass_ &&
      existing->second.section != SECTION_REGISTER &&
      (existing->second.equiv || existing->second.label || equiv)) {
    error(st, "symbol `" + std::string(name) + "' is already defined");
    return;
  }
  if (n == 0) {
    error(st, "missing expression");
    return;
  }
  const ExprResult r = expr(t, n);
  if (!r.ok) {
    expression_error(st, r, t, n);
    return;
  }
  if (r.next < n) {
    error(st, junk_message(t[r.next]));
    return;
  }
  // A label negated is no value a symbol can take; GNU says so at the end,
  // naming no line.
  if (r.value.known && r.value.negated) {
    message_at_end(st, "Error", "invalid operand (" + std::string(section_name(r.value.section)) +
                                    " section) for `-' when setting `" + std::string(name) + "'", false);
  }
  const bool late = keep_late(name, t, n, r.value);
  Symbol& sym = defined(name);
  sym.section = r.value.known ? r.value.section : SECTION_ABSOLUTE;
  if (sym.section == SECTION_REGISTER) register_symbols_ = true;
  if (sym.section == SECTION_UNDEFINED) sym.section = SECTION_ABSOLUTE;
  sym.value = r.value.number;
  sym.pass = pass_;
  sym.equiv = equiv;
  sym.label = false;  // a label may set it again, as after any `=`
  sym.late = -1;
  sym.unknown = pass_ == 1 && !late && !r.value.known;
  sym.certain = !late && r.value.known && r.value.section == SECTION_ABSOLUTE && !r.value.late &&
                !r.value.unfolded && !r.value.negated && r.value.reloc == Reloc::NONE;
  if (late) {
    sym.late = static_cast<int>(late_.size());
    late_.push_back({std::vector<Token>(t, t + n), static_cast<int64_t>(here()), static_cast<int>(cur_) + 1,
                     stretches_[cur_]});
  }
}

// Whether a symbol keeps its expression, to be worked out where it is
// used: a distance between labels of two stretches, which an alignment
// after it may still change, or a value of symbols not defined yet. A numbered label's reference ("1b") names the
// label of the place it stands, and an expression of the symbol itself
// its value before, so those take their value now.
bool Assembler::keep_late(std::string_view name, const Token* t, size_t n, const Value& v) const {
  if (v.known && !v.late) return false;
  for (size_t i = 0; i < n; ++i) {
    if (t[i].kind == TokenKind::LOCAL_REF || (t[i].kind == TokenKind::NAME && t[i].text == name)) return false;
  }
  return true;
}

// ---- values ---------------------------------------------------------------

ExprResult Assembler::expr(const Token* t, size_t n) const {
  const ExprContext context{*this, static_cast<int64_t>(pos_[cur_]), static_cast<int>(cur_) + 1, stretches_[cur_],
                            false};
  return evaluate(t, n, context);
}

// Nothing that a statement's operands depend on changes before its bytes
// are placed, and each statement starts with none kept.
const ExprResult& Assembler::operand_value(const Token* t, size_t n, bool relocations) {
  for (size_t i = 0; i < values_kept_; ++i) {
    const KeptValue& kept = kept_values_[i];
    if (kept.t == t && kept.n == n && kept.relocations == relocations) return kept.result;
  }
  KeptValue& slot = kept_values_[values_kept_ < kept_values_.size() ? values_kept_++ : kept_values_.size() - 1];
  slot.t = t;
  slot.n = n;
  slot.relocations = relocations;
  const ExprContext context{*this, static_cast<int64_t>(pos_[cur_]), static_cast<int>(cur_) + 1, NO_STRETCH,
                            relocations};
  evaluate_into(t, n, context, slot.result);
  return slot.result;
}

// The absolute value of v with the addresses of pass 1's layout; false
// after the error for an undefined symbol (in pass 2).
bool Assembler::resolve(const Stmt& st, const Value& v, int64_t& out) {
  out = v.number;
  if (v.negated) {
    if (pass_ == 2 && v.complex) error(st, "expression is too complex to be resolved or converted into relocations");
    if (pass_ == 2) error(st, "PC-relative reference to a different section");
    return pass_ == 1;
  }
  if (v.known && pass_ == 2) {
    if (v.section == SECTION_UNDEFINED) {
      error(st, "undefined reference to `" + std::string(v.symbol) + "'");
      return false;
    }
    // The section's address moves it, in 64 bits that wrap as values do.
    if (v.section > 0) {
      out = static_cast<int64_t>(static_cast<uint64_t>(out) +
                                 sections_[static_cast<size_t>(v.section) - 1].address);
    }
  }
  // The evaluator has already taken the part of a constant.
  if (v.section != SECTION_ABSOLUTE) {
    if (v.reloc == Reloc::HI) out = hi_part(out);
    if (v.reloc == Reloc::LO) out = static_cast<int16_t>(lo_part(out));
  } else if (v.reloc == Reloc::LO) {
    out = static_cast<int16_t>(lo_part(out));
  }
  return true;
}

// A value that pass 1 must know: a count, a size, an alignment.
bool Assembler::constant_operand(const Stmt& st, const Token* t, size_t n, int64_t& out) {
  const ExprResult r = expr(t, n);
  if (!r.ok) {
    expression_error(st, r, t, n);
    return false;
  }
  if (!end_of_operands(st, t, r, n)) return false;
  if (!r.value.known || r.value.section != SECTION_ABSOLUTE) {
    error(st, "bad or irreducible absolute expression");
    return false;
  }
  out = r.value.number;
  return true;
}

bool Assembler::end_of_operands(const Stmt& st, const Token* t, const ExprResult& r, size_t n) {
  if (r.next >= n) return true;
  error(st, junk_message(t[r.next]));
  return false;
}

// ---- bytes ----------------------------------------------------------------

void Assembler::put(const uint8_t* data, size_t size) {
  if (pass_ == 2) {
    if (s_.observer) s_.observer->bytes(data, size);
    Section& sec = current();
    if (!sec.nobits) {
      if (sec.bytes.size() < here()) sec.bytes.resize(here(), 0);
      if (size > 0) {
        const size_t end = sec.bytes.size();
        sec.bytes.resize(end + size);
        std::memcpy(sec.bytes.data() + end, data, size);
      }
    }
  }
  here() += size;
  pending_labels_.clear();
  delay_slot_ = false;
}

void Assembler::put_fill(uint8_t value, uint64_t count) {
  if (pass_ == 2 && s_.observer) s_.observer->fill(value, count);
  if (pass_ == 2 && !current().nobits) {
    Section& sec = current();
    if (sec.bytes.size() < here()) sec.bytes.resize(here(), 0);
    sec.bytes.insert(sec.bytes.end(), count, value);
  }
  here() += count;
  if (count > 0) pending_labels_.clear();
  delay_slot_ = false;
}

// The low `size` bytes of the value, most significant first.
void Assembler::put_value(uint64_t value, int size) {
  uint8_t bytes[8];
  store_big_endian(bytes, value, size);
  put(bytes, static_cast<size_t>(size));
}

// MIPS auto-alignment: the counter is padded to the value's size, the
// alignment recorded, and the waiting labels move with it.
void Assembler::auto_align(uint64_t size) {
  const uint64_t padded = (here() + size - 1) / size * size;
  const uint64_t gap = padded - here();
  record_align(size);
  new_stretch();
  std::vector<std::string> waiting;
  waiting.swap(pending_labels_);
  // In code the gap is filled as an alignment's is.
  decide_code_gaps();
  if (current().code && current().nop16_gaps) {
    put_code_gap(gap);
  } else {
    put_fill(0, gap);
  }
  pending_labels_.swap(waiting);
  flush_pending_labels(padded);
  pending_labels_.clear();
}

int Assembler::section_index(std::string_view name) {
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (sections_[i].name == name) return static_cast<int>(i);
  }
  Section sec;
  sec.name = std::string(name);
  flags_from_name(sec);
  sections_.push_back(std::move(sec));
  pos_.push_back(0);
  stretches_.push_back(0);
  return static_cast<int>(sections_.size() - 1);
}

void Assembler::switch_to(std::string_view name) {
  cur_ = static_cast<size_t>(section_index(name));
  pending_labels_.clear();
  delay_slot_ = false;
}

// ---- directives -----------------------------------------------------------

// The operands of a directive split at the commas outside parentheses.
// The operands into `out`, which keeps its storage from statement to
// statement.
void split_operands(const Token* t, size_t n, std::vector<Operand>& out) {
  out.clear();
  if (n == 0) return;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (t[i].kind != TokenKind::OPERATOR || t[i].text.size() != 1) continue;
    const char c = t[i].text[0];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back({t + start, i - start});
      start = i + 1;
    }
  }
  out.push_back({t + start, n - start});
}

// A directive's operands, in a list that keeps its storage: no directive
// reads another's.
const std::vector<Operand>& Assembler::directive_operands(const Token* t, size_t n) {
  split_operands(t, n, directive_operands_);
  return directive_operands_;
}

void Assembler::dir_data(const Stmt& st, const Token* t, size_t n, int size, bool align) {
  if (align) auto_align(static_cast<uint64_t>(size));
  if (n == 0) return;
  // Pass 1 keeps the values when each is certain (value_certain) and none
  // has a message: pass 2 places them again (place_kept_data).
  const size_t messages_before = messages_;
  const size_t head = kept_data_.size();
  bool keep = pass_ == 1 && reading_ != nullptr && reading_->kept == 0 && st.t <= t && t <= st.t + st.n &&
              kept_data_.size() < UINT32_MAX;
  if (keep) kept_data_.push_back(0);
  for (const Operand& op : directive_operands(t, n)) {
    if (keep && (op.n == 0 || op.t[0].kind == TokenKind::STRING || !value_certain(op.t, op.n, false))) keep = false;
    if (op.n == 0) {
      warning(st, "zero assumed for missing expression");
      put_value(0, size);
      continue;
    }
    if (size == 1 && op.n == 1 && op.t[0].kind == TokenKind::STRING) {
      const std::string bytes = decode_string(op.t[0].text);
      put(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      continue;
    }
    const ExprResult* whole = whole_expression(st, op, false);
    if (whole == nullptr) {
      put_value(0, size);
      continue;
    }
    const ExprResult& r = *whole;
    int64_t v = 0;
    if (r.value.negated) {
      // A word of the label's own section holds it, as GNU does with a
      // PC-relative word; another section cannot.
      // A label with a constant on it, negated, is an expression GNU
      // names by its own symbol ("L0" and a byte 1), which no word can hold.
      if (r.value.section != static_cast<int>(cur_) + 1) {
        error(st, "can't resolve 0 - " + (r.value.complex ? std::string("L0\x01") : std::string(r.value.symbol)));
      } else if (pass_ == 2) {
        if (r.value.complex) error(st, "expression is too complex to be resolved or converted into relocations");
        if (size != 4) error(st, "PC-relative reference to a different section");
        v = static_cast<int64_t>(static_cast<uint64_t>(r.value.number) - current().address);
      }
    } else if (!resolve(st, r.value, v)) {
      v = 0;
    }
    // An address is 32 bits (the object is ELF32): a doubleword holds it
    // sign-extended.
    if (size == 8 && r.value.section > 0) v = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (r.value.section == SECTION_REGISTER) warning(st, "register value used as expression");
    if (r.value.known && r.value.section <= SECTION_ABSOLUTE && r.value.section != SECTION_UNDEFINED &&
        r.value.reloc == Reloc::NONE) {
      if (const auto w = truncation_warning(r.value, size)) warning(st, *w);
    }
    for (const ExprMessage& w : r.warnings) warning(st, w.text);
    put_value(static_cast<uint64_t>(v), size);
    if (keep) kept_data_.push_back(static_cast<uint64_t>(v));
  }
  if (keep && messages_ == messages_before) {
    const uint64_t count = kept_data_.size() - head - 1;
    kept_data_[head] = count << 8 | static_cast<uint64_t>(size) << 1 | (align ? 1 : 0);
    reading_->kept = KEPT_DATA;
    reading_->word = static_cast<uint32_t>(head);
    kept_tokens_ = static_cast<size_t>(t - st.t);
  } else if (pass_ == 1) {
    kept_data_.resize(head);
  }
}

void Assembler::place_kept_data(size_t at) {
  const uint64_t head = kept_data_[at];
  const int size = static_cast<int>((head >> 1) & 15);
  if ((head & 1) != 0) auto_align(static_cast<uint64_t>(size));
  const size_t count = static_cast<size_t>(head >> 8);
  for (size_t i = 0; i < count; ++i) put_value(kept_data_[at + 1 + i], size);
}

void Assembler::dir_float(const Stmt& st, const Token* t, size_t n, int size) {
  auto_align(static_cast<uint64_t>(size));
  for (const Operand& op : directive_operands(t, n)) {
    if (op.n == 0) {
      put_value(0, size);
      continue;
    }
    std::string text = tokens_text(op.t, op.n);
    // GNU's optional prefix of a floating-point literal.
    if (text.size() > 2 && text[0] == '0' && std::isalpha(static_cast<unsigned char>(text[1]))) {
      text = text.substr(2);
    }
    char* stop = nullptr;
    const double d = std::strtod(text.c_str(), &stop);
    while (*stop == ' ') ++stop;
    if (stop == text.c_str() || *stop != '\0') {
      Token junk{};
      junk.kind = TokenKind::OPERATOR;
      junk.text = std::string_view(stop, *stop == '\0' ? 0 : 1);
      error(st, junk_message(junk));
      return;
    }
    if (size == 4) {
      const float f = static_cast<float>(d);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      put_value(bits, 4);
    } else {
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      put_value(bits, 8);
    }
  }
}

void Assembler::dir_string(const Stmt& st, const Token* t, size_t n, bool terminated) {
  for (const Operand& op : directive_operands(t, n)) {
    if (op.n == 0) continue;
    std::string bytes;
    for (size_t i = 0; i < op.n; ++i) {
      if (op.t[i].kind != TokenKind::STRING) {
        error(st, junk_message(op.t[i]));
        return;
      }
      bytes += decode_string(op.t[i].text);
    }
    if (terminated) bytes.push_back('\0');
    put(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

void Assembler::dir_space(const Stmt& st, const Token* t, size_t n) {
  const std::vector<Operand>& ops = directive_operands(t, n);
  int64_t count = 0;
  int64_t fill = 0;
  if (ops.empty() || !count_operand(st, ops[0], count)) return;
  if (ops.size() > 1 && !constant_operand(st, ops[1].t, ops[1].n, fill)) return;
  if (count <= 0) {
    warning(st, ".space repeat count is zero, ignored");
    return;
  }
  put_fill(static_cast<uint8_t>(fill), static_cast<uint64_t>(count));
}

void Assembler::dir_fill(const Stmt& st, const Token* t, size_t n) {
  const std::vector<Operand>& ops = directive_operands(t, n);
  int64_t repeat = 0;
  int64_t size = 1;
  int64_t value = 0;
  if (ops.empty() || !count_operand(st, ops[0], repeat)) return;
  if (ops.size() > 1 && !constant_operand(st, ops[1].t, ops[1].n, size)) return;
  if (ops.size() > 2 && !constant_operand(st, ops[2].t, ops[2].n, value)) return;
  if (size > 8) {
    warning(st, ".fill size clamped to 8");
    size = 8;
  }
  if (repeat < 0) {
    warning(st, "repeat < 0; .fill ignored");
    return;
  }
  if (size <= 0) return;
  // An item of up to four bytes is the value's low bytes; a larger one is
  // its low word followed by zeros.
  uint8_t item[8] = {};
  const int low = static_cast<int>(std::min<int64_t>(size, 4));
  store_big_endian(item, static_cast<uint64_t>(value), low);
  // Items of one byte repeated, most fills, are a run of that byte.
  bool one_byte = true;
  for (int64_t i = 1; i < size; ++i) one_byte = one_byte && item[i] == item[0];
  if (one_byte && repeat > 0 && repeat <= INT64_MAX / 8) {
    put_fill(item[0], static_cast<uint64_t>(repeat * size));
    return;
  }
  for (int64_t i = 0; i < repeat; ++i) put(item, static_cast<size_t>(size));
}

// The count of .space or .fill: a constant, else GNU's message at the end.
bool Assembler::count_operand(const Stmt& st, const Operand& op, int64_t& out) {
  const ExprResult r = expr(op.t, op.n);
  if (r.ok && r.next >= op.n && (!r.value.known || r.value.section != SECTION_ABSOLUTE)) {
    message_at_end(st, "Error", ".space, .nops or .fill specifies non-absolute value", true);
    return false;
  }
  return constant_operand(st, op.t, op.n, out);
}

// An alignment in code (.align, or a value's own) decides for its section
// whether gaps take a 16-bit nop: they do until the first instruction or
// `.set noreorder` of the program.
void Assembler::decide_code_gaps() {
  if (current().code) current().nop16_gaps = !gaps_stay_zero_;
}

// A gap in a code section whose gaps take a 16-bit nop: a zero byte to an
// even offset, the nop (0x0C00) to a word boundary, then zeros.
void Assembler::put_code_gap(uint64_t gap) {
  const uint64_t nop = nop16_in_gap(here(), gap);
  if (nop == NO_NOP16) return put_fill(0, gap);
  const uint64_t before = nop - here();
  put_fill(0, before);
  const uint8_t nop16[2] = {0x0C, 0x00};
  put(nop16, 2);
  put_fill(0, gap - before - 2);
}

void Assembler::align_to(const Stmt&, uint64_t align, bool explicit_fill, uint8_t fill) {
  const uint64_t padded = (here() + align - 1) / align * align;
  const uint64_t gap = padded - here();
  record_align(align);
  if (align > 1) new_stretch();
  if (!explicit_fill && current().code && current().nop16_gaps) {
    put_code_gap(gap);
    return;
  }
  put_fill(explicit_fill ? fill : 0, gap);
}

void Assembler::dir_align(const Stmt& st, const Token* t, size_t n, bool power) {
  const std::vector<Operand>& ops = directive_operands(t, n);
  int64_t amount = 0;
  int64_t fill = 0;
  if (!ops.empty() && ops[0].n > 0 && !constant_operand(st, ops[0].t, ops[0].n, amount)) return;
  const bool explicit_fill = ops.size() > 1 && ops[1].n > 0;
  if (explicit_fill && !constant_operand(st, ops[1].t, ops[1].n, fill)) return;
  uint64_t align = 1;
  if (power) {
    if (amount < 0) {
      warning(st, "alignment negative, 0 assumed");
      amount = 0;
    }
    if (amount > MOST_ALIGN_POWER) {
      error(st, "alignment too large, " + std::to_string(MOST_ALIGN_POWER) + " assumed");
      amount = MOST_ALIGN_POWER;
    }
    align = uint64_t{1} << amount;
  } else {
    if (amount < 1) amount = 1;
    if ((amount & (amount - 1)) != 0) {
      error(st, "alignment not a power of 2");
      return;
    }
    align = static_cast<uint64_t>(amount);
  }
  std::vector<std::string> waiting;
  waiting.swap(pending_labels_);
  const uint64_t padded = (here() + align - 1) / align * align;
  if (power) decide_code_gaps();  // .balign keeps the section's choice
  align_to(st, align, explicit_fill, static_cast<uint8_t>(fill));
  // .align moves the labels waiting above it; .balign leaves them.
  pending_labels_.swap(waiting);
  if (power) flush_pending_labels(padded);
  if (padded != here()) pending_labels_.clear();
}

void Assembler::dir_org(const Stmt& st, const Token* t, size_t n) {
  const std::vector<Operand>& ops = directive_operands(t, n);
  if (ops.empty() || ops[0].n == 0) {
    error(st, "expected address expression");
    return;
  }
  const ExprResult r = expr(ops[0].t, ops[0].n);
  if (!r.ok) {
    expression_error(st, r, ops[0].t, ops[0].n);
    return;
  }
  // An address of another section (or a register) is named by that section.
  if (r.value.known && (r.value.section > 0 || r.value.section == SECTION_REGISTER) &&
      r.value.section != static_cast<int>(cur_) + 1) {
    error(st, "invalid segment \"" +
                  std::string(r.value.section == SECTION_REGISTER ? "*GAS `reg' section*"
                                                                  : section_name(r.value.section)) +
                  "\"");
    return;
  }
  if (!r.value.known || (r.value.section != SECTION_ABSOLUTE &&
                         r.value.section != static_cast<int>(cur_) + 1)) {
    error(st, "can't change .org to a non-constant or another section's address");
    return;
  }
  int64_t fill = 0;
  if (ops.size() > 1 && !constant_operand(st, ops[1].t, ops[1].n, fill)) return;
  const int64_t target = r.value.number;
  if (target < static_cast<int64_t>(here())) {
    error(st, "attempt to move .org backwards");
    return;
  }
  // The fill is bytes: labels above stay where they are, as after data.
  new_stretch();
  put_fill(static_cast<uint8_t>(fill), static_cast<uint64_t>(target) - here());
}

void Assembler::dir_section(const Stmt& st, const Token* t, size_t n) {
  const std::vector<Operand>& ops = directive_operands(t, n);
  if (ops.empty() || ops[0].n == 0) {
    error(st, "missing name");
    return;
  }
  const std::string name = ops[0].n == 1 && ops[0].t[0].kind == TokenKind::STRING
                               ? decode_string(ops[0].t[0].text)
                               : tokens_text(ops[0].t, ops[0].n);
  const bool fresh = std::none_of(sections_.begin(), sections_.end(),
                                  [&](const Section& sec) { return sec.name == name; });
  switch_to(name);
  if (fresh && ops.size() > 1 && ops[1].n == 1 && ops[1].t[0].kind == TokenKind::STRING) {
    Section& sec = current();
    const std::string flags = decode_string(ops[1].t[0].text);
    const bool a = flags.find('a') != std::string::npos;
    const bool x = flags.find('x') != std::string::npos;
    const bool w = flags.find('w') != std::string::npos;
    // Flags that add nothing to those the name gives (".text.q","a") leave
    // the name's; any other set of flags is the section's own.
    const bool name_writes = sec.name.rfind(".data", 0) == 0 || sec.name.rfind(".bss", 0) == 0;
    if (!sec.allocated || (x && !sec.code) || (w && !name_writes)) {
      sec.allocated = a;
      sec.code = x;
    }
    if (ops.size() > 2 && ops[2].n > 0 && lower(ops[2].t[ops[2].n - 1].text) == "nobits") {
      sec.nobits = true;
    }
    if (sec.name.rfind(".bss", 0) == 0) sec.nobits = true;
  }
}

void Assembler::dir_set(const Stmt& st, const Token* t, size_t n) {
  if (n >= 2 && is_op(t[1], ",")) {
    define_symbol(st, t[0].text, t + 2, n - 2, false);
    return;
  }
  const std::string option = n == 0 ? "" : lower(t[0].text);
  if (option == "noreorder") {
    settings_.noreorder = true;
    gaps_stay_zero_ = true;
  } else if (option == "reorder") {
    settings_.noreorder = false;
  } else if (option == "noat") {
    settings_.noat = true;
  } else if (option == "at") {
    settings_.noat = false;
  } else if (option == "nomacro") {
    settings_.nomacro = true;
  } else if (option == "macro") {
    settings_.nomacro = false;
  } else if (option == "push") {
    pushed_.push_back(settings_);
  } else if (option == "pop") {
    if (pushed_.empty()) {
      error(st, ".set pop with no .set push");
      return;
    }
    settings_ = pushed_.back();
    pushed_.pop_back();
  } else if (option == "mips3" || option == "arch=vr4300" || option == "mips0") {
  } else {
    warning(st, "tried to set unrecognized symbol: " + std::string(n == 0 ? "" : t[0].text) + "\n");
  }
}

void Assembler::dir_equ(const Stmt& st, const Token* t, size_t n, bool equiv) {
  if (n == 0 || t[0].kind != TokenKind::NAME) {
    error(st, "expected symbol name");
    return;
  }
  if (n < 2 || !is_op(t[1], ",")) {
    error(st, "expected comma after \"" + std::string(t[0].text) + "\"");
    return;
  }
  define_symbol(st, t[0].text, t + 2, n - 2, equiv);
}

// The file a directive names: its text, or null after the error.
const std::string* Assembler::find_file(const Stmt& st, const Token* t, size_t n, std::string& name) {
  if (n == 0 || t[0].kind != TokenKind::STRING) {
    error(st, "missing string");
    return nullptr;
  }
  name = decode_string(t[0].text);
  const std::string path = find_input(s_, name);
  // The run's work file holds no input of it: it is refused unread.
  if (same_file(path, s_.work_file.path())) {
    error(st, "can't open " + name + " for reading: it is this run's work file");
    return nullptr;
  }
  const std::string* text = source_text(path);
  if (text == nullptr) {
    error(st, "can't open " + name + " for reading: " + std::strerror(errno));
  }
  return text;
}

void Assembler::dir_incbin(const Stmt& st, const Token* t, size_t n) {
  const std::vector<Operand>& ops = directive_operands(t, n);
  if (ops.empty()) {
    error(st, "missing string");
    return;
  }
  std::string name;
  const std::string* bytes = find_file(st, ops[0].t, ops[0].n, name);
  if (bytes == nullptr) return;
  int64_t skip = 0;
  int64_t count = -1;
  if (ops.size() > 1 && !constant_operand(st, ops[1].t, ops[1].n, skip)) return;
  if (ops.size() > 2 && !constant_operand(st, ops[2].t, ops[2].n, count)) return;
  if (ops.size() <= 2) count = static_cast<int64_t>(bytes->size()) - skip;
  if (skip < 0 || static_cast<uint64_t>(skip) > bytes->size()) {
    error(st, "skip (" + std::to_string(skip) + ") or count (" + std::to_string(count) +
                  ") invalid for file size (" + std::to_string(bytes->size()) + ")");
    return;
  }
  uint64_t take = bytes->size() - static_cast<uint64_t>(skip);
  if (ops.size() > 2 && count >= 0) {
    if (static_cast<uint64_t>(count) > take) {
      error(st, "skip (" + std::to_string(skip) + ") or count (" + std::to_string(count) +
                    ") invalid for file size (" + std::to_string(bytes->size()) + ")");
      return;
    }
    take = static_cast<uint64_t>(count);
  }
  put(reinterpret_cast<const uint8_t*>(bytes->data()) + skip, take);
}

void Assembler::dir_header(const Stmt& st, const Token*, size_t n) {
  if (n != 0) {
    error(st, "junk at end of line");
    return;
  }
  if (header_seen_ && pass_ == 1) warning(st, ".v64header given more than once");
  header_seen_ = true;
  s_.header.requested = true;
}

// .romname "NAME", .romid "ID", .manufacturer "M", .romcountry "C": the
// header's fields, as long as the header holds them.
void Assembler::dir_header_field(const Stmt& st, const Token* t, size_t n) {
  const std::string directive = lower(st.t[0].text);
  if (n != 1 || (t[0].kind != TokenKind::STRING && t[0].kind != TokenKind::NAME)) {
    error(st, directive + " takes one string");
    return;
  }
  const std::string value = t[0].kind == TokenKind::STRING ? decode_string(t[0].text) : std::string(t[0].text);
  const size_t longest = directive == ".romname" ? ROM_NAME_SIZE : directive == ".romid" ? 2 : 1;
  if (value.size() > longest || value.empty()) {
    error(st, directive + " takes " + std::to_string(longest) + (longest == 1 ? " character" : " characters at most"));
    return;
  }
  if (!header_seen_ && pass_ == 1) warning(st, directive + " without .v64header: no header is written");
  if (directive == ".romname") {
    s_.header.rom_name.fill(0);
    std::memcpy(s_.header.rom_name.data(), value.data(), value.size());
  } else if (directive == ".romid") {
    s_.header.rom_id = {static_cast<uint8_t>(value[0]),
                        static_cast<uint8_t>(value.size() > 1 ? value[1] : 0)};
  } else if (directive == ".manufacturer") {
    s_.header.manufacturer_id = static_cast<uint8_t>(value[0]);
  } else {
    s_.header.country_id = static_cast<uint8_t>(value[0]);
  }
}

void Assembler::dir_wantsize(const Stmt& st, const Token* t, size_t n) {
  int64_t size = 0;
  if (!constant_operand(st, t, n, size)) return;
  if (size < 0 || size > 0xFFFFFFFFll) {
    error(st, ".wantsize out of range");
    return;
  }
  wantsize_ = static_cast<uint64_t>(size);
}

struct DirectiveRow {
  std::string_view name;
  void (Assembler::*handler)(const Stmt&, const Token*, size_t);
};

// The directives of the statement layer (.include apart), by name.
std::span<const DirectiveRow> Assembler::directive_rows() {
  static const DirectiveRow ROWS[] = {
      {".byte", &Assembler::dir_byte},        {".half", &Assembler::dir_half},
      {".hword", &Assembler::dir_half},       {".short", &Assembler::dir_half},
      {".word", &Assembler::dir_word},        {".int", &Assembler::dir_word},
      {".long", &Assembler::dir_word},        {".dword", &Assembler::dir_dword},
      {".quad", &Assembler::dir_dword},       {".float", &Assembler::dir_single},
      {".single", &Assembler::dir_single},    {".double", &Assembler::dir_double},
      {".ascii", &Assembler::dir_ascii},      {".asciz", &Assembler::dir_asciz},
      {".string", &Assembler::dir_asciz},     {".space", &Assembler::dir_space},
      {".skip", &Assembler::dir_space},       {".fill", &Assembler::dir_fill},
      {".align", &Assembler::dir_align_power}, {".balign", &Assembler::dir_balign},
      {".org", &Assembler::dir_org},          {".text", &Assembler::dir_text},
      {".data", &Assembler::dir_data_section}, {".bss", &Assembler::dir_bss},
      {".rdata", &Assembler::dir_rdata},      {".section", &Assembler::dir_section},
      {".set", &Assembler::dir_set},          {".equ", &Assembler::dir_equ_plain},
      {".equiv", &Assembler::dir_equiv},      {".incbin", &Assembler::dir_incbin},
      {".globl", &Assembler::dir_ignore},     {".global", &Assembler::dir_ignore},
      {".extern", &Assembler::dir_ignore},    {".type", &Assembler::dir_ignore},
      {".size", &Assembler::dir_ignore},      {".ent", &Assembler::dir_ignore},
      {".end", &Assembler::dir_ignore},       {".frame", &Assembler::dir_ignore},
      {".mask", &Assembler::dir_ignore},      {".fmask", &Assembler::dir_ignore},
      {".local", &Assembler::dir_ignore},     {".v64header", &Assembler::dir_header},
      {".romname", &Assembler::dir_header_field}, {".romid", &Assembler::dir_header_field},
      {".manufacturer", &Assembler::dir_header_field},
      {".romcountry", &Assembler::dir_header_field},
      {".wantsize", &Assembler::dir_wantsize},
  };
  return ROWS;
}

// ---- statements -----------------------------------------------------------

void Assembler::statement(const Stmt& st, int depth) {
  if (pass_ == 2 && s_.observer) {
    s_.observer->statement_at(st.t[0].text.data(), current().address + here());
  }
  values_kept_ = 0;
  size_t i = 0;
  // Labels first, any number of them.
  while (i + 1 < st.n && is_op(st.t[i + 1], ":") &&
         (st.t[i].kind == TokenKind::NAME || st.t[i].kind == TokenKind::NUMBER)) {
    if (st.t[i].kind == TokenKind::NUMBER) {
      define_local(st, st.t[i].number);
    } else {
      define_label(st, st.t[i].text);
    }
    i += 2;
  }
  if (i >= st.n) return;
  const Token& first = st.t[i];
  if (first.kind != TokenKind::NAME) {
    error(st, junk_message(first));
    return;
  }
  if (i + 1 < st.n && is_op(st.t[i + 1], "=")) {
    define_symbol(st, first.text, st.t + i + 2, st.n - i - 2, false);
    return;
  }
  // The first case of an instruction in pass 2: the word pass 1 kept.
  if (replaying_ != nullptr && (replaying_->kept & KEPT_WORD) != 0) {
    place_kept_word(*replaying_);
    return;
  }
  // Likewise a data directive's values.
  if (replaying_ != nullptr && (replaying_->kept & KEPT_DATA) != 0) {
    place_kept_data(replaying_->word);
    pending_labels_.clear();
    return;
  }
  const Token* ops = st.t + i + 1;
  const size_t count = st.n - i - 1;
  if (first.text[0] != '.') {
    insn_at_ = i;
    instruction(st, i);
    return;
  }
  // Pass 2 takes the directive's row that pass 1 found.
  if (replaying_ != nullptr && replaying_->directive != 0) {
    run_directive(st, replaying_->directive - 1, ops, count);
    return;
  }
  std::string& name = directive_;
  lower_into(first.text, name);
  if (std::string_view(name) == ".include") {
    if (pass_ == 2) return;  // its statements follow it in the kept ones
    std::string file;
    if (depth >= MAX_INCLUDE_DEPTH) {
      error(st, "includes nested too deeply");
      return;
    }
    const std::string* text = find_file(st, ops, count, file);
    if (text == nullptr) return;
    // Nothing ends a file that includes itself, directly or through
    // others, but the depth, which two such includes in it would reach
    // only after 2^64 walks.
    if (std::find(including_.begin(), including_.end(), text) != including_.end()) {
      if (recursive_refused_.emplace(st.file, st.line).second) error(st, "recursive include of `" + file + "'");
      return;
    }
    // The statement's tokens stand in the outer lexer, which the inner one
    // leaves alone.
    const std::string shown = file;
    include_names_.push_back(shown);
    including_.push_back(text);
    walk_text(*text, include_names_.back(), depth + 1);
    including_.pop_back();
    return;
  }
  const std::string_view lowered = name;
  const std::span<const DirectiveRow> rows = directive_rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const DirectiveRow& row = rows[i];
    if (row.name.size() == lowered.size() && row.name[1] == lowered[1] && row.name == lowered) {
      if (reading_ != nullptr) reading_->directive = static_cast<uint8_t>(i + 1);
      run_directive(st, i, ops, count);
      return;
    }
  }
  error(st, "unknown pseudo-op: `" + name + "'");
}

void Assembler::run_directive(const Stmt& st, size_t index, const Token* ops, size_t count) {
  const DirectiveRow& row = directive_rows()[index];
  (this->*row.handler)(st, ops, count);
  // A statement that places bytes, even none (`.fill 0`, `.balign`
  // already met), ends the wait of the labels above: a later automatic
  // alignment leaves them.
  if (row.handler != &Assembler::dir_ignore && row.handler != &Assembler::dir_set &&
      row.handler != &Assembler::dir_equ_plain && row.handler != &Assembler::dir_equiv) {
    pending_labels_.clear();
  }
}

// ---- instructions ---------------------------------------------------------

// `in_section`, when given, receives the address's offset in its section
// (the address itself for a constant).
bool Assembler::operand_address(const Stmt& st, const Operand& op,
                                std::optional<int64_t>& address, int64_t* in_section) {
  address.reset();
  if (op.n == 0) return false;
  const ExprResult* whole = whole_expression(st, op);
  if (whole == nullptr) return false;
  if (pass_ == 1 || !whole->value.known) return true;
  int64_t value = 0;
  if (!resolve(st, whole->value, value)) return false;
  address = value;
  if (in_section != nullptr) {
    const int section = whole->value.section;
    *in_section = section > 0 ? value - static_cast<int64_t>(sections_[static_cast<size_t>(section) - 1].address) : value;
  }
  return true;
}

const ExprResult* Assembler::whole_expression(const Stmt& st, const Operand& op, bool relocations) {
  const ExprResult& r = operand_value(op.t, op.n, relocations);
  if (!r.ok) {
    if (relocations) {
      error(st, r.error.text);
    } else {
      expression_error(st, r, op.t, op.n);
    }
    return nullptr;
  }
  if (r.next < op.n) {
    error(st, junk_message(op.t[r.next]));
    return nullptr;
  }
  return &r;
}

void Assembler::expression_error(const Stmt& st, const ExprResult& r, const Token* t, size_t n) {
  error(st, r.error.text);
  if (const auto junk = message_after_error(r, t, n)) error(st, *junk);
}

bool Assembler::register_operand(const Stmt& st, const Operand& op, RegisterFile file,
                                 int32_t& out, AlsoTakes also) {
  if (op.n != 1 || op.t[0].kind != TokenKind::NAME) return false;
  const Register reg = named_register(op.t[0]);
  if (reg.file == RegisterFile::NONE) return false;
  if (reg.file != file && also != AlsoTakes::ANY_FILE &&
      !(also == AlsoTakes::NUMBERED && reg.numbered)) {
    return false;
  }
  // "$1" in a floating-point position is $f1, not $at.
  if (file == RegisterFile::GENERAL && reg.file == RegisterFile::GENERAL && reg.number == 1 &&
      !settings_.noat && pass_ == 1) {
    warn_of_at(st);
  }
  out = reg.number;
  return true;
}

// The register a name stands for: its own spelling, or a symbol set to
// one above (`.equ C0_STATUS, $12`, `.set rtmp, $t0`).
Register Assembler::named_register_of_symbol(const Token& t) const {
  const Register reg = register_of(t);
  const std::string_view text = t.text;
  if (reg.file != RegisterFile::NONE || !register_symbols_ || text.empty() || text[0] == '$') return reg;
  const auto it = symbols_.find(text);
  if (it == symbols_.end() || it->second.section != SECTION_REGISTER || it->second.pass != pass_) return {};
  return register_of_value(it->second.value);
}

bool Assembler::immediate_operand(const Stmt& st, const Operand& op, int index, int64_t low,
                                  int64_t high, int32_t& out) {
  const auto text = [&] { return "`" + statement_text(st, insn_at_) + "'"; };
  index -= operand_shift_;
  if (op.n == 0 || (op.n == 1 && op.t[0].kind == TokenKind::NAME && op.t[0].text[0] == '$')) {
    error(st, "operand " + std::to_string(index + 1) + " must be an immediate expression " + text());
    return false;
  }
  const ExprResult* whole = whole_expression(st, op);
  if (whole == nullptr) return false;
  const ExprResult& r = *whole;
  if (r.value.section == SECTION_REGISTER) {
    error(st, "operand " + std::to_string(index + 1) + " must be an immediate expression " + text());
    return false;
  }
  int64_t v = 0;
  if (!resolve(st, r.value, v)) return false;
  if (r.value.known && r.value.reloc == Reloc::NONE && (v < low || v > high)) {
    error(st, "operand " + std::to_string(index + 1) + " out of range " + text());
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

bool Assembler::branch_operand(const Stmt& st, const Operand& op, int32_t& out) {
  out = 0;
  std::optional<int64_t> address;
  int64_t in_section = 0;
  if (!operand_address(st, op, address, &in_section)) return false;
  if (!address) return true;
  const int64_t target = *address;
  const int64_t pc = static_cast<int64_t>(current().address + here());
  const int64_t distance = target - (pc + 4);
  // GNU names a label's target by its offset in the label's section.
  if ((distance & 3) != 0) {
    error(st, "branch to misaligned address (0x" + [&] {
      char b[20];
      std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(in_section & 0xFFFFFFFFll));
      return std::string(b);
    }() + ")");
    return false;
  }
  if (distance < BRANCH_REACH_LOW || distance > BRANCH_REACH_HIGH) {
    error(st, branch_reach_error(distance));
    return false;
  }
  out = static_cast<int32_t>(distance >> 2);
  return true;
}

bool Assembler::jump_operand(const Stmt& st, const Operand& op, int32_t& out) {
  out = 0;
  std::optional<int64_t> address;
  int64_t in_section = 0;
  if (!operand_address(st, op, address, &in_section)) return false;
  if (!address) return true;
  const int64_t target = *address;
  const uint64_t pc = current().address + here();
  // Named as a branch's target is: a label's by its offset in its section.
  if ((target & 3) != 0) {
    char b[20];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(in_section & 0xFFFFFFFFll));
    error(st, "jump to misaligned address (0x" + std::string(b) + ")");
    return false;
  }
  if (((static_cast<uint64_t>(target) ^ (pc + 4)) & 0xF0000000u) != 0) {
    error(st, "jump target outside the 256 MB region of the delay slot");
    return false;
  }
  out = static_cast<int32_t>((static_cast<uint64_t>(target) >> 2) & 0x3FFFFFF);
  return true;
}

// offset(base), (base), %lo(sym)(base).
bool Assembler::memory_operand(const Stmt& st, const Operand& op, int32_t& offset, int32_t& base) {
  // An absolute address of 16 bits is an offset from $0.
  if (op.n >= 1 && !is_op(op.t[op.n - 1], ")")) {
    const ExprResult& r = operand_value(op.t, op.n);
    if (r.ok && r.next == op.n && r.value.known && r.value.section == SECTION_ABSOLUTE &&
        r.value.reloc == Reloc::NONE && r.value.number >= -32768 && r.value.number <= 32767) {
      base = 0;
      offset = static_cast<int32_t>(r.value.number);
      return true;
    }
    // The rest (a symbol, a wider address) is a macro of two words.
    return false;
  }
  if (op.n < 3 || !is_op(op.t[op.n - 1], ")") || !is_op(op.t[op.n - 3], "(")) return false;
  const Operand reg = {op.t + op.n - 2, 1};
  if (!register_operand(st, reg, RegisterFile::GENERAL, base)) return false;
  const Operand disp = {op.t, op.n - 3};
  if (disp.n == 0) {
    offset = 0;
    return true;
  }
  return immediate_operand(st, disp, 1, -32768, 32767, offset);
}

uint8_t Assembler::row_traits(int row) {
  uint8_t& traits = row_traits_[static_cast<size_t>(row)];
  if (traits != 0) return traits;
  const char* m = insn_rows()[row].mnemonic;
  traits = TRAIT_DECIDED;
  if (is_one_of(m, {"cfc1", "ctc1"})) traits |= TRAIT_ANY_FILE;
  if (takes_numbered_float(m)) traits |= TRAIT_NUMBERED;
  if (is_one_of(m, {"andi", "ori", "xori"})) traits |= TRAIT_UNSIGNED;
  return traits;
}

bool Assembler::encode_row(const Stmt& st, int row, const std::vector<Operand>& ops, uint32_t& word) {
  const InsnEntry& entry = insn_rows()[row];
  int32_t values[3] = {};
  int32_t base = 0;
  const uint8_t traits = row_traits(row);
  for (int i = 0; i < entry.operand_count; ++i) {
    const Operand& op = ops[static_cast<size_t>(i)];
    int32_t& v = values[i];
    switch (entry.operand_kind[i]) {
      case OP_REGISTER:
        if (!register_operand(st, op, RegisterFile::GENERAL, v)) return invalid(st), false;
        break;
      case OP_FPU_REGISTER: {
        // cfc1 and ctc1 take any register name for the control register;
        // the moves to and from the floating-point unit and its loads and
        // stores take "$N" for "$fN" (its arithmetic does not).
        const AlsoTakes also = (traits & TRAIT_ANY_FILE) != 0   ? AlsoTakes::ANY_FILE
                               : (traits & TRAIT_NUMBERED) != 0 ? AlsoTakes::NUMBERED
                                                                : AlsoTakes::NOTHING;
        if (!register_operand(st, op, RegisterFile::FLOAT, v, also)) return invalid(st), false;
        break;
      }
      case OP_IMMEDIATE: {
        const bool unsigned_field = (traits & TRAIT_UNSIGNED) != 0;
        if (!immediate_operand(st, op, i, unsigned_field ? 0 : -32768, 65535, v)) return false;
        break;
      }
      case OP_UNSIGNED16:
        if (!immediate_operand(st, op, i, 0, 31, v)) return false;
        break;
      case OP_SHIFT:
        if (!immediate_operand(st, op, i, 0, 31, v)) return false;
        break;
      case OP_CODE10:
        if (!immediate_operand(st, op, i, 0, 1023, v)) return false;
        break;
      case OP_CODE20:
        if (!immediate_operand(st, op, i, 0, 0xFFFFF, v)) return false;
        break;
      case OP_CODE25:
        if (!immediate_operand(st, op, i, 0, 0x1FFFFFF, v)) return false;
        break;
      case OP_RELATIVE:
        if (!branch_operand(st, op, v)) return op.n == 0 ? (invalid(st), false) : false;
        break;
      case OP_TARGET:
        if (!jump_operand(st, op, v)) return op.n == 0 ? (invalid(st), false) : false;
        break;
      case OP_BASE_OFFSET:
        if (!memory_operand(st, op, v, base)) {
          if (errors_ == 0 || !(op.n >= 3 && is_op(op.t[op.n - 1], ")"))) invalid(st);
          return false;
        }
        break;
      default:
        return invalid(st), false;
    }
  }
  word = row_word(row, values);
  if (entry.operand_count == 2 && entry.operand_kind[1] == OP_BASE_OFFSET) {
    word |= static_cast<uint32_t>(base & 31) << 21;
  }
  return true;
}

void Assembler::emit_insn(const Stmt&, uint32_t word, bool transfers) {
  put_value(word, 4);
  delay_slot_ = transfers;
}

// Whether pass 2 gives an operand's value the one pass 1 gave it: the
// tokens are numbers, characters, operators and the names of constants
// set for certain above (pass 2 sets each again to the same value before
// this statement), and the value is a plain constant. A name of no such
// constant (a label, a register, a symbol not yet defined or late) is for
// pass 2 to read.
bool Assembler::value_certain(const Token* t, size_t n, bool relocations) {
  bool named = false;
  for (size_t i = 0; i < n; ++i) {
    const Token& token = t[i];
    if (token.kind == TokenKind::NUMBER || token.kind == TokenKind::CHAR || token.kind == TokenKind::OPERATOR) {
      continue;
    }
    if (token.kind != TokenKind::NAME || token.text[0] == '$' || token.text == ".") return false;
    const auto it = symbols_.find(token.text);
    if (it == symbols_.end() || !it->second.certain || it->second.pass != pass_) return false;
    named = true;
  }
  if (!named) return true;
  const ExprResult& r = operand_value(t, n, relocations);
  return r.ok && r.next == n && r.warnings.empty() && r.value.known && r.value.section == SECTION_ABSOLUTE &&
         r.value.reloc == Reloc::NONE && !r.value.late && !r.value.unfolded && !r.value.negated;
}

// Whether pass 1 knows a row's word whole from its operands: registers
// where the row takes registers, a base register of an offset, and
// elsewhere values that pass 2 gives again (value_certain); no operand an
// offset or a target that the addresses decide.
bool Assembler::word_known_whole(int row, const std::vector<Operand>& ops) {
  const InsnEntry& entry = insn_rows()[row];
  if (ops.size() != static_cast<size_t>(entry.operand_count)) return false;
  for (int i = 0; i < entry.operand_count; ++i) {
    const Operand& op = ops[static_cast<size_t>(i)];
    switch (entry.operand_kind[i]) {
      case OP_REGISTER:
      case OP_FPU_REGISTER:
        break;  // the encoder took a register's name, alone
      case OP_RELATIVE:
      case OP_TARGET:
        return false;
      case OP_BASE_OFFSET:
        if (ends_in_base(op)) {
          if (!value_certain(op.t, op.n - 3)) return false;
        } else if (!value_certain(op.t, op.n)) {
          return false;
        }
        break;
      default:
        if (!value_certain(op.t, op.n)) return false;
    }
  }
  return true;
}

// Whether a word is a branch or a jump, whose next word is its delay slot.
bool word_transfers(uint32_t word) {
  const uint32_t opcode = word >> 26;
  const uint32_t rt = (word >> 16) & 31;
  switch (opcode) {
    case 0:  // jr, jalr
      return (word & 63) == 8 || (word & 63) == 9;
    case 1:  // bltz bgez bltzl bgezl, and the linking ones
      return rt <= 3 || (rt >= 16 && rt <= 19);
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 20: case 21: case 22: case 23:
      return true;
    case 16: case 17: case 18:  // bc0 bc1 bc2
      return ((word >> 21) & 31) == 8;
    default:
      return false;
  }
}

// One operand for the macro unit: a register, value(base), (base) or a
// value; false for what the unit takes no part in (a %hi/%lo value, an
// expression in error, which the instruction table reports).
bool Assembler::macro_operand(const Stmt& st, const Operand& op, size_t index, int i,
                              MacroOperand& out, Value& value, bool keep) {
  if (op.n == 1 && op.t[0].kind == TokenKind::NAME) {
    const Register reg = named_register(op.t[0]);
    if (reg.file == RegisterFile::GENERAL) {
      out = MacroOperand::gpr(reg.number);
      return true;
    }
    if (reg.file == RegisterFile::FLOAT) {
      out = MacroOperand::fpr(reg.number);
      return true;
    }
  }
  out = MacroOperand::later(0);
  size_t n = op.n;
  if (ends_in_base(op)) {
    const Register base = named_register(op.t[n - 2]);
    if (base.file == RegisterFile::GENERAL) {
      out = MacroOperand::memory(false, 0, base.number);
      n -= 3;
    }
  }
  if (n == 0) {
    if (!out.has_base) return false;
    out.known = true;
    return true;
  }
  const ExprResult& r = operand_value(op.t, n);
  if (!r.ok || r.next < n || r.value.reloc != Reloc::NONE) return false;
  for (const ExprMessage& w : r.warnings) warning(st, w.text);
  if (!keep) return true;
  const uint8_t bit = static_cast<uint8_t>(1u << i);
  // A constant only when no symbol in it waits for the end: a distance
  // across stretches, or a symbol set to one or to symbols defined further
  // down, is relocated as a label is.
  if (pass_ == 1) {
    if (r.value.known && r.value.section == SECTION_ABSOLUTE && !r.value.late && !r.value.unfolded) {
      known_then_[index] |= bit;
    }
  }
  out.known = index < known_then_.size() && (known_then_[index] & bit) != 0;
  value = r.value;
  out.value = r.value.known && r.value.section == SECTION_ABSOLUTE ? r.value.number : 0;
  return true;
}

// An address that is a difference of symbols GNU does not fold where the
// statement stands: true after its error, in both passes.
bool Assembler::unfolded_address(const Stmt& st, size_t index, const Value& v) {
  if (pass_ == 1 && v.unfolded) known_then_[index] |= TOO_COMPLEX;
  if (index >= known_then_.size() || (known_then_[index] & TOO_COMPLEX) == 0) return false;
  error(st, "expression too complex");
  return true;
}

// GNU's macro instructions and the shortened forms of instructions, through
// the macro unit; false, with nothing emitted, for a statement the
// instruction table encodes as written.
bool Assembler::macro_instruction(const Stmt& st, std::string_view m, uint8_t flags,
                                  const std::vector<Operand>& ops, size_t index, int row) {
  // Instructions of the table that the unit also spells.
  if (ops.size() > 3) return false;
  if ((flags & (MNEMONIC_OWN_CASE | MNEMONIC_BREAK)) != 0) return false;
  // Most statements are instructions of the table that no macro names:
  // of the unit's reading of their operands only the evaluator's warnings
  // are left, operand by operand up to the first the unit would refuse.
  if (row >= 0 && names_macro_[static_cast<size_t>(row)] == 0) {
    for (const Operand& op : ops) {
      MacroOperand unused;
      Value value;
      if (!macro_operand(st, op, index, 0, unused, value, false)) break;
    }
    return false;
  }
  MacroStatement ms;
  ms.mnemonic = m.data();  // ended by a zero byte
  ms.count = static_cast<int>(ops.size());
  Value values[3];
  for (size_t i = 0; i < ops.size(); ++i) {
    if (!macro_operand(st, ops[i], index, static_cast<int>(i), ms.operands[i], values[i])) {
      return false;
    }
    if (ms.operands[i].kind == MacroOperand::MEMORY && unfolded_address(st, index, values[i])) return true;
    // A register in an expression is no value (`li $2, rtmp`).
    if (values[i].section == SECTION_REGISTER) {
      error(st, "operand " + std::to_string(i + 1) + " must be an immediate expression `" +
                    statement_text(st, insn_at_) + "'");
      return true;
    }
  }
  // The floating-point loads and stores take "$N" for "$fN".
  const bool numbered_float = row >= 0 ? (row_traits(row) & TRAIT_NUMBERED) != 0 : takes_numbered_float(ms.mnemonic);
  if (ms.count == 2 && ms.operands[0].kind == MacroOperand::REGISTER && m[0] != 'm' &&
      m[0] != 'd' && numbered_float && named_register(ops[0].t[0]).numbered) {
    ms.operands[0] = MacroOperand::fpr(ms.operands[0].reg);
  }
  // Most statements are instructions of the table that no macro names.
  if (row >= 0) {
    int8_t& named = names_macro_[static_cast<size_t>(row)];
    if (named < 0) named = names_gnu_macro(ms.mnemonic) ? 1 : 0;
    if (named == 0) return false;
  }
  if (!is_macro(ms, row)) {
    // A load or store of an address written without a base.
    MacroOperand& last = ms.operands[ms.count > 0 ? ms.count - 1 : 0];
    if (ms.count != 2 || last.kind != MacroOperand::VALUE) return false;
    last.kind = MacroOperand::MEMORY;
    if (!is_macro(ms, row)) return false;
  }
  // The address of la or of a load or store: of a label negated GNU makes
  // no sequence; of a symbol not yet defined it keeps the sequence open to
  // the end, which starts a new stretch after it and gives its warning
  // under .set nomacro at the end.
  const bool takes_address = m == "la" || m == "dla";
  for (int i = 0; i < ms.count; ++i) {
    const MacroOperand& op = ms.operands[i];
    if (op.kind != MacroOperand::MEMORY && !(takes_address && op.kind == MacroOperand::VALUE)) continue;
    if (values[i].known && values[i].negated) {
      error(st, "expression too complex");
      return true;
    }
    if (unfolded_address(st, index, values[i])) return true;
    if (pass_ == 1 && (!values[i].known || values[i].section == SECTION_UNDEFINED)) {
      known_then_[index] |= OPEN_TO_END;
    }
  }
  const bool open_to_end = index < known_then_.size() && (known_then_[index] & OPEN_TO_END) != 0;
  for (int i = 0; i < ms.count; ++i) {
    MacroOperand& op = ms.operands[i];
    if (op.kind == MacroOperand::REGISTER || (op.kind == MacroOperand::MEMORY && op.has_base)) {
      if (op.reg == 1 && !settings_.noat && pass_ == 1) warn_of_at(st);
    }
    if (op.kind == MacroOperand::VALUE || op.kind == MacroOperand::MEMORY) {
      int64_t v = op.value;
      if (pass_ == 2 && !resolve(st, values[i], v)) return true;
      op.value = v;
      if (pass_ == 2 && values[i].section > 0) {
        ms.target_section = static_cast<uint32_t>(sections_[static_cast<size_t>(values[i].section) - 1].address);
      }
    }
  }
  ms.address = static_cast<uint32_t>((pass_ == 2 ? current().address : 0) + here());
  ms.at_available = !settings_.noat;
  MacroExpansion expansion;
  expand_gnu_macro(ms, expansion);
  for (const MacroMessage& message : expansion.messages) {
    if (message.needs_addresses && pass_ == 1) continue;
    std::string text = message.text;
    // GNU quotes the statement after its messages about an operand.
    if (text.rfind("operand ", 0) == 0) text += " `" + statement_text(st, insn_at_) + "'";
    if (message.error) {
      error(st, text);
    } else {
      warning(st, text);
    }
  }
  // GNU warns of a macro of several instructions in a delay slot; here it
  // is an error, as the slot would hold only the first of them.
  if (delay_slot_ && expansion.count > 1) {
    error(st, "macro instruction expanded into multiple instructions in a branch delay slot");
  }
  if (settings_.nomacro && expansion.count > 1) {
    if (open_to_end) {
      message_at_end(st, "Warning", "macro instruction expanded into multiple instructions", true);
    } else {
      warning(st, "macro instruction expanded into multiple instructions");
    }
  }
  const bool transfers = expansion.count > 0 && word_transfers(expansion.words[expansion.count - 1]);
  if (transfers && !settings_.noreorder) {
    error(st, "branch or jump under .set reorder: add .set noreorder and fill the delay slot yourself");
  }
  for (int i = 0; i < expansion.count; ++i) put_value(expansion.words[i], 4);
  delay_slot_ = transfers;
  if (open_to_end) new_stretch();
  return true;
}

// is_gnu_macro's answer, kept for each row of the table and each key of the
// operands.
bool Assembler::is_macro(const MacroStatement& ms, int row) {
  if (row < 0) return is_gnu_macro(ms);
  const size_t slot = static_cast<size_t>(row) * GNU_MACRO_KEYS + gnu_macro_key(ms);
  if (macro_answers_.empty()) macro_answers_.assign(static_cast<size_t>(INSN_ROWS) * GNU_MACRO_KEYS, -1);
  int8_t& answer = macro_answers_[slot];
  if (answer < 0) answer = is_gnu_macro(ms) ? 1 : 0;
  return answer == 1;
}

// A value that is a constant known now, with nothing to say about it: no
// warning, no register, no %hi or %lo, no label; false for anything else.
bool Assembler::plain_value(const Token* t, size_t n, int64_t& out) {
  if (n == 0 || (t[0].kind == TokenKind::NAME && t[0].text[0] == '$')) return false;
  const ExprResult& r = operand_value(t, n);
  if (!r.ok || r.next != n || !r.warnings.empty() || !r.value.known || r.value.section != SECTION_ABSOLUTE ||
      r.value.reloc != Reloc::NONE || r.value.late || r.value.unfolded || r.value.negated || r.value.big) {
    return false;
  }
  out = r.value.number;
  return true;
}

// The first case of an instruction in pass 1: a row of the table whose
// operands are general registers (not $at) where it takes registers, a
// base register of an offset, and plain constants in the row's range
// elsewhere, which the macro unit does not take. Its word is encoded here
// at once, with the macro unit asked by the same statement it would be
// given (is_macro); false, with nothing placed, for anything else, which
// the macro unit and encode_row read as written.
bool Assembler::plain_instruction(const Stmt& st, std::string_view m, uint8_t flags, const std::vector<Operand>& ops,
                                  size_t index, int row) {
  if (pass_ != 1 || ops.size() > 3) return false;
  const int8_t named = names_macro_[static_cast<size_t>(row)];
  if (named < 0) return false;  // the macro unit decides it the first time
  const int form = insn_form(row, static_cast<int>(ops.size()), true);
  if (form < 0) return false;
  const InsnEntry& entry = insn_rows()[form];
  if (entry.operand_count != ops.size()) return false;
  const uint8_t traits = row_traits(form);
  if (((traits | row_traits(row)) & (TRAIT_NUMBERED | TRAIT_ANY_FILE)) != 0) return false;
  const bool transfers = insn_has_delay_slot(form);
  if (transfers && !settings_.noreorder) return false;
  // A doubleword shift of 32..63 takes another row.
  if (ops.size() == 3 && (flags & MNEMONIC_DOUBLE_SHIFT) != 0) return false;
  if ((flags & MNEMONIC_OWN_CASE) != 0) return false;
  MacroStatement ms;
  ms.mnemonic = m.data();  // ended by a zero byte
  ms.count = static_cast<int>(ops.size());
  int32_t values[3] = {};
  int32_t base = 0;
  // Whether pass 2 gives the word again (word_known_whole's answer for
  // these operands).
  bool whole = reading_ != nullptr;
  for (size_t i = 0; i < ops.size(); ++i) {
    const Operand& op = ops[i];
    int64_t v = 0;
    switch (entry.operand_kind[i]) {
      case OP_REGISTER: {
        if (op.n != 1 || op.t[0].kind != TokenKind::NAME) return false;
        const Register reg = named_register(op.t[0]);
        if (reg.file != RegisterFile::GENERAL || reg.number == 1) return false;
        values[i] = reg.number;
        ms.operands[i] = MacroOperand::gpr(reg.number);
        break;
      }
      case OP_IMMEDIATE:
      case OP_SHIFT: {
        const bool shift = entry.operand_kind[i] == OP_SHIFT;
        const int64_t low = shift || (traits & TRAIT_UNSIGNED) != 0 ? 0 : -32768;
        const int64_t high = shift ? 31 : 65535;
        if (op.n == 1 && op.t[0].kind == TokenKind::NAME && named_register(op.t[0]).file != RegisterFile::NONE) {
          return false;
        }
        if (!plain_value(op.t, op.n, v) || v < low || v > high) return false;
        whole = whole && value_certain(op.t, op.n);
        values[i] = static_cast<int32_t>(v);
        ms.operands[i] = MacroOperand::constant(v);
        break;
      }
      case OP_BASE_OFFSET: {
        const size_t n = op.n;
        if (!ends_in_base(op)) return false;
        const Register reg = named_register(op.t[n - 2]);
        if (reg.file != RegisterFile::GENERAL || reg.number == 1) return false;
        if (n > 3 && (!plain_value(op.t, n - 3, v) || v < -32768 || v > 32767)) return false;
        whole = whole && value_certain(op.t, n - 3);
        base = reg.number;
        values[i] = static_cast<int32_t>(v);
        ms.operands[i] = MacroOperand::memory(true, v, reg.number);
        break;
      }
      default:
        return false;
    }
  }
  if (named != 0) {
    // The macro unit's reading of the same operands: a constant's bit is
    // kept for pass 2, which the unit reads there.
    for (size_t i = 0; i < ops.size(); ++i) {
      const MacroOperand& op = ms.operands[i];
      if (op.kind == MacroOperand::VALUE || (op.kind == MacroOperand::MEMORY && ops[i].n > 3)) {
        known_then_[index] |= static_cast<uint8_t>(1u << i);
      }
    }
    if (is_macro(ms, row)) return false;
    // A load or store of an address written without a base.
    MacroOperand& last = ms.operands[ms.count > 0 ? ms.count - 1 : 0];
    if (ms.count == 2 && last.kind == MacroOperand::VALUE) {
      last.kind = MacroOperand::MEMORY;
      if (is_macro(ms, row)) return false;
    }
  }
  uint32_t word = row_word(form, values);
  if (entry.operand_count == 2 && entry.operand_kind[1] == OP_BASE_OFFSET) {
    word |= static_cast<uint32_t>(base & 31) << 21;
  }
  if (whole) keep_word(word, transfers);
  emit_insn(st, word, transfers);
  return true;
}

// What every instruction changes before its bytes, a kept word's too: its
// section's gaps are zeros from here on, as are every later section's.
void Assembler::begin_instruction() {
  current().nop16_gaps = false;
  gaps_stay_zero_ = true;
  at_warned_ = false;
}

void Assembler::instruction(const Stmt& st, size_t at) {
  begin_instruction();
  // The mnemonic in lower case and GNU's spelling, ended by a zero byte for
  // the macro unit, with its row: from the table of spellings, or decided
  // here for one the table does not keep.
  const std::string_view written = st.t[at].text;
  std::string_view m;
  int row = -1;
  uint8_t flags = 0;
  if (const MnemonicTable::Entry* e = mnemonics_.find(written)) {
    m = e->name();
    row = e->row;
    flags = e->flags;
  } else {
    const MnemonicMeaning meaning = decide_mnemonic(written, mnemonic_);
    m = mnemonic_;
    row = meaning.row;
    flags = meaning.flags;
  }
  operand_shift_ = 0;
  const size_t messages_before = messages_;
  std::vector<Operand>& ops = insn_operands_;
  split_operands(st.t + at + 1, st.n - at - 1, ops);
  if (ops.size() == 1 && ops[0].n == 0) ops.clear();
  for (const Operand& op : ops) {
    if (op.n == 0) {
      invalid(st);
      put_value(0, 4);
      return;
    }
  }
  if ((flags & MNEMONIC_BREAK) != 0 && ops.size() <= 2) {
    // break CODE puts the code in the upper ten bits of the field; break A,B both halves.
    int32_t hi = 0;
    int32_t lo = 0;
    if (!ops.empty() && !immediate_operand(st, ops[0], 0, 0, 1023, hi)) return put_value(0, 4);
    if (ops.size() == 2 && !immediate_operand(st, ops[1], 1, 0, 1023, lo)) return put_value(0, 4);
    const int32_t code = hi << 10 | lo;
    emit_insn(st, row_word(find_insn("break"), &code), false);
    return;
  }
  const size_t index = insn_count_++;
  if (pass_ == 1) known_then_.push_back(0);
  if (row >= 0 && plain_instruction(st, m, flags, ops, index, row)) return;
  if (macro_instruction(st, m, flags, ops, index, row)) return;
  if (row < 0) {
    error(st, "unrecognized opcode `" + statement_text(st, at) + "'");
    return;
  }
  int form = insn_form(row, static_cast<int>(ops.size()), true);
  // Two-operand forms: the destination is also the first source (add.s D,S
  // is add.s D,D,S). The macro unit takes those of the general registers
  // that GNU has; what reaches here of them is a register where an
  // immediate stands, reported by the operand's number as written.
  if (form < 0 && ops.size() + 1 == static_cast<size_t>(insn_most_operands(row, true)) &&
      insn_rows()[insn_form(row, insn_most_operands(row, true), true)].operand_kind[0] !=
          OP_NONE && !ops.empty()) {
    const int full = insn_form(row, static_cast<int>(ops.size()) + 1, true);
    const uint8_t* kinds = insn_rows()[full].operand_kind;
    // Of the instructions of two operands only abs and neg of the
    // floating-point unit take one (`mult $t0` is no `mult $t0,$t0`).
    const bool three = kinds[2] != OP_NONE;
    const bool immediate_last = three && kinds[0] == OP_REGISTER && kinds[2] != OP_REGISTER;
    const bool fpu = kinds[0] == OP_FPU_REGISTER &&
                     (three || is_one_of(m, {"abs.s", "abs.d", "neg.s", "neg.d"}));
    if (kinds[0] == kinds[1] && (fpu || immediate_last)) {
      ops.insert(ops.begin(), ops[0]);
      form = full;
      operand_shift_ = 1;
    }
  }
  // GNU's three-operand division into $0 is the division itself.
  if (form < 0 && ops.size() == 3 && is_one_of(m, {"div", "divu", "ddiv", "ddivu"}) &&
      ops[0].n == 1 && named_register(ops[0].t[0]).file == RegisterFile::GENERAL &&
      named_register(ops[0].t[0]).number == 0) {
    ops.erase(ops.begin());
    form = insn_form(row, 2, true);
  }
  if (form < 0) {
    invalid(st);
    put_value(0, 4);
    return;
  }
  const bool transfers = insn_has_delay_slot(form);
  if (transfers && !settings_.noreorder) {
    error(st, "branch or jump under .set reorder: add .set noreorder and fill the delay slot yourself");
    put_value(0, 4);
    return;
  }
  // A doubleword shift of 32..63 is the "32" form of the shift.
  if (ops.size() == 3 && (flags & MNEMONIC_DOUBLE_SHIFT) != 0) {
    const ExprResult& r = operand_value(ops[2].t, ops[2].n);
    if (r.ok && r.value.known && r.value.section == SECTION_ABSOLUTE && r.value.number >= 32 &&
        r.value.number <= 63) {
      int32_t values[3] = {};
      const int row32 = find_insn((std::string(m) + "32").c_str());
      Operand shift = ops[2];
      if (!register_operand(st, ops[0], RegisterFile::GENERAL, values[0]) ||
          !register_operand(st, ops[1], RegisterFile::GENERAL, values[1])) {
        invalid(st);
        put_value(0, 4);
        return;
      }
      (void)shift;
      values[2] = static_cast<int32_t>(r.value.number - 32);
      emit_insn(st, row_word(row32, values), false);
      return;
    }
  }
  uint32_t word = 0;
  const int errors_before = errors_;
  if (!encode_row(st, form, ops, word)) word = 0;
  if (pass_ == 1 && reading_ != nullptr && errors_ == errors_before && messages_ == messages_before &&
      word_known_whole(form, ops)) {
    keep_word(word, transfers);
  }
  emit_insn(st, word, transfers);
}

}  // namespace

bool parse_number(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  int base = 10;
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (text.compare(i, 2, "0b") == 0 || text.compare(i, 2, "0B") == 0) {
    base = 2;
    i += 2;
  } else if (text.size() > i + 1 && text[i] == '0') {
    base = 8;
    i += 1;
  }
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = lower_byte(text[i]);
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || digit >= base) return false;
    if (v > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  value = static_cast<int64_t>(negative ? 0 - v : v);
  return true;
}

Status assemble(AsmState& s, const GnuOptions& options, SymbolList* symbols) {
  Assembler assembler(s, options, symbols);
  return assembler.run();
}

}  // namespace gnu
