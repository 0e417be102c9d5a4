// The one assembly context of a run. Every procedure takes it first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/kinds.h"
#include "common/name_index.h"
#include "common/pass_observer.h"
#include "common/run_files.h"
#include "common/status.h"
#include "common/streams.h"
#include "common/text_buffer.h"
#include "common/work_file.h"

// A token holds at most 255 characters and its terminator, wherever it stands.
inline constexpr int TOKEN_SIZE = 256;
inline constexpr int SYMBOL_CAPACITY = 200;
inline constexpr uint8_t MARK_RETURN = 0x01;
inline constexpr int MARK_INCLUDE_BASE = 200;
inline constexpr int MARK_INCLUDE_LAST = 255;
inline constexpr int ROM_NAME_SIZE = 20;

struct SymbolEntry {
  std::string name;
  int32_t value = 0;
};

// Rows 0 .. count-1 are in use, in the order of definition; `index` maps a
// name to its row and always agrees with a walk over those rows. The default
// language allows SYMBOL_CAPACITY rows; the extended one as many as memory
// holds.
struct SymbolTable {
  explicit SymbolTable(NameKey key) : index(key) {}

  std::vector<SymbolEntry> entries;
  NameIndex index;
  // Set once a name of the shape of a register number is entered: "r" and
  // one or two more bytes, or a digit and at most one more.
  bool register_like = false;

  // The rows in use.
  int32_t count() const { return static_cast<int32_t>(entries.size()); }
};

// Owned by src/driver: what the command line sets for the run: the paths
// of the source, the image and the image's body, the include directories,
// and what --define and --origin set before the first line.
struct RunSettings {
  std::string source_path;
  std::string image_path = "rom.v64";
  std::string body_path = "~1.tmp";
  // Where inputs named in the text are looked for when the current
  // directory has no file of that name, in order.
  std::vector<std::string> include_dirs;
  // Constants, as names and expression texts, and where the location
  // counter starts.
  std::vector<std::pair<std::string, std::string>> definitions;
  int32_t start_location = 0;
};

// Owned by src/source: the scanner's position and the statement token, then
// the bookkeeping of the include markers spliced into the work text.
struct ScanState {
  const char* cursor = nullptr;
  // The text under the cursor is followed by SCAN_PADDING readable bytes
  // after its terminator, so the scanner may read it in blocks.
  bool text_padded = false;
  bool at_eof = false;
  int32_t line_number = 1;
  int16_t include_index = 0;
  char token[TOKEN_SIZE] = {};

  int16_t next_include_marker = MARK_INCLUDE_BASE;
  // The marker bytes that pass 1 has spliced into the work text, as offsets
  // in the text, ascending. A byte of a marker's value anywhere else is an
  // ordinary byte of the source.
  std::vector<uint64_t> spliced_markers;
  // The address that offset 0 of the text under the cursor stands for.
  uintptr_t text_origin = 0;
  // While pass 1 sweeps: the return markers not yet passed, whose offsets
  // further splices move, as distances from the text's terminator at
  // text_end (which no splice in front of them changes), ascending.
  std::vector<uint64_t> pending_returns;
  const char* text_end = nullptr;
  // Where the directive of each include file stood: the file that held it
  // (0 for the main source, else that include's marker) and its line. A
  // return marker goes back there.
  struct IncludeOrigin {
    int16_t file = 0;
    int32_t line = 1;
  };
  std::array<IncludeOrigin, MARK_INCLUDE_LAST - MARK_INCLUDE_BASE + 1> include_origins = {};
};

// Owned by src/symbols: the two symbol tables and what one evaluation of an
// expression leaves behind. Both tables' indexes have the run's key, so that
// one hash of a name serves for both.
struct Symbols {
  explicit Symbols(NameKey key) : labels(key), constants(key) {}

  SymbolTable labels;
  SymbolTable constants;
  bool div_zero_seen = false;
  std::string substituted;  // scratch text of one evaluation, reused
};

// Owned by src/output: the location counter and the stream of image bytes.
struct OutputState {
  int32_t location = 0;
  int32_t bytes_written = 0;
  // With --extended: a branch or jump has been emitted, and the image's byte
  // count stood at delay_slot_at after it, where its delay slot begins.
  bool delay_slot_open = false;
  int32_t delay_slot_at = 0;
  // Bytes go out in the order written (big-endian), or with each 16-bit
  // unit's two bytes exchanged (byte-swapped, after .changebytes); a
  // byte-swapped stream holds the first byte of a unit until its second.
  bool big_endian = true;
  uint8_t pending_byte = 0;
  bool have_pending_byte = false;
  WriteStream stream;
};

// Owned by src/output/header: the fields of the cartridge header.
struct HeaderFields {
  // A .v64header statement asks for the 64-byte header in front of the body.
  bool requested = false;
  std::array<uint8_t, ROM_NAME_SIZE> rom_name = {};
  uint8_t manufacturer_id = 0;
  std::array<uint8_t, 2> rom_id = {};
  uint8_t country_id = 0;
};

struct AsmState {
  // `name_key` keys the hashes of both symbol tables; each run draws its own.
  explicit AsmState(Console::Mode mode = Console::Mode::Stdout,
                    NameKey name_key = random_name_key())
      : console(mode), symbols(name_key) {}

  Console console;
  RunSettings run;
  // What the run has read and which outputs it has opened.
  RunFiles files;

  // Whether the extended language of --extended is accepted besides the
  // default one. Whatever assembles without it gives the same output with it,
  // but for a jump whose target lies outside its 256 MB region: the default
  // language drops the target's upper bits, the extended one refuses it.
  bool extended = false;

  ScanState scan;
  // The work file ~0.tmp and the work text.
  WorkFile work_file;
  Symbols symbols;
  OutputState out;
  HeaderFields header;

  // What listens to the passes' walks (the listing), or null when nothing
  // was asked for.
  PassObserver* observer = nullptr;
};
