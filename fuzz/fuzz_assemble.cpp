// Fuzzes a whole run: pass 1, 2 and 3 and the image. The input is the main
// source, optionally followed by up to two include files and one raw data
// file, each introduced by a line "%%%%":
//
//   main.asm text  \n%%%%\n  a.inc text  \n%%%%\n  b.inc text  \n%%%%\n  d.bin bytes
//
// A first line of the main source that is a comment naming "--checksum",
// "--extended", "--listing", "--symbols" or "--depfile" runs with those options (the
// listing, the symbol file and the dependency file get fixed names); "as:~0", "as:~1" or "as:rom" there names the
// main source "~0.tmp", "~1.tmp" or "rom.v64" instead of "main.asm", and
// "to:main", "to:~0", "to:~1", "to:a" or "to:d" names the image "main.asm",
// "~0.tmp", "~1.tmp", "a.inc" or "d.bin" instead of "rom.v64"; "inc:~0" or
// "inc:~1" lays the first include file out as "~0.tmp" or "~1.tmp" instead
// of "a.inc", and "bin:~0" or "bin:~1" the raw data file instead of
// "d.bin" (unless the source has that name), so that the run's own files
// may stand for one another and for its inputs.
//
// A first line that is a GNU comment ("#") naming "syntax:gnu" runs the GNU
// front end (--syntax gnu), the other words as above. Its sources include
// the other pieces with `.include "a.inc"` and `.incbin "d.bin"`. Such a run is checked for what
// holds in both syntaxes (no input written over, no image or temporary file
// after a failure, the same result twice) and for its diagnostics: the exit
// status fails exactly when an error was printed on the error channel, or
// when a failure outside the source was printed on standard output. The
// second run reads the same files again, as the separators of the GNU
// syntax are not those the reshaping exchanges, and the counts of the passes
// are not compared, as the front end has no pass 3.
//
// The files are laid into a private directory made once per process, which
// is the current directory while a run lasts. Outside the runs the current
// directory is the one the fuzzer was started in, so relative corpus paths
// work; crash files go there too, as the artifact prefix is made absolute.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assemble/insn_table.h"
#include "common/files.h"
#include "driver/passes.h"
#include "driver/pipeline.h"
#include "source/includes.h"
#include "fixture.h"
#include "support/model.h"

namespace {

constexpr std::string_view DELIMITER = "\n%%%%\n";
const char* const PIECE_NAMES[] = {"main.asm", "a.inc", "b.inc", "d.bin"};
constexpr size_t PIECE_COUNT = sizeof PIECE_NAMES / sizeof PIECE_NAMES[0];

// Output that a source may legitimately ask for is unbounded in practice
// (.wantsize up to 2 GiB, .block 65535 on every line, both repeated through
// includes). Files of this process are held below this size, so that such a
// run ends in a write failure, which the assembler must report, instead of
// filling the disk.
constexpr rlim_t FILE_SIZE_LIMIT = 8u << 20;

std::string g_directory;  // the private run directory
std::string g_home;       // the directory the fuzzer was started in
std::vector<std::string> g_arguments;
std::vector<char*> g_argv;

bool exists(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0;
}

// Empties the run directory, whatever earlier runs left in it.
void clear_directory() {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) fuzz::fail("cannot list the run directory");
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) ::unlink(name.c_str());
}

void enter(const std::string& directory) {
  if (::chdir(directory.c_str()) != 0) fuzz::fail("cannot change the current directory");
}

void remove_directory() {
  if (g_directory.empty() || ::chdir(g_directory.c_str()) != 0) return;
  clear_directory();
  if (::chdir(g_home.c_str()) == 0) ::rmdir(g_directory.c_str());
}

std::string absolute(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : g_home + "/" + path;
}

// Gives the fuzzer absolute artifact paths, since a crash inside a run is
// written while the run directory is the current one, and keeps it from
// treating the file-size limit below as a crash.
void adjust_arguments(int* argc, char*** argv) {
  const std::string prefix = "-artifact_prefix=";
  const std::string exact = "-exact_artifact_path=";
  bool have_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (arg.rfind(prefix, 0) == 0) {
      arg = prefix + absolute(arg.substr(prefix.size()));
      have_prefix = true;
    } else if (arg.rfind(exact, 0) == 0) {
      arg = exact + absolute(arg.substr(exact.size()));
    }
    g_arguments.push_back(arg);
  }
  if (!have_prefix) g_arguments.push_back(prefix + g_home + "/");
  g_arguments.push_back("-handle_xfsz=0");
  for (std::string& arg : g_arguments) g_argv.push_back(arg.data());
  g_argv.push_back(nullptr);
  *argc = static_cast<int>(g_arguments.size());
  *argv = g_argv.data();
}

void write_file(const char* name, std::string_view bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) fuzz::fail("cannot write an input file");
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) fuzz::fail("cannot write an input file");
}

// Cuts the input into the main source and the optional further files.
std::vector<std::string_view> split_pieces(std::string_view in) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < PIECE_COUNT) {
    const size_t at = in.find(DELIMITER);
    if (at == std::string_view::npos) break;
    pieces.push_back(in.substr(0, at));
    in.remove_prefix(at + DELIMITER.size());
  }
  pieces.push_back(in);
  return pieces;
}

// Keeps every file name the source may give inside the run directory: no
// name may start with "/" (a name starts after a separator or a quote) and
// none may climb out through "../".
bool stays_inside(std::string_view in) {
  if (in.find("../") != std::string_view::npos) return false;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '/') continue;
    if (i == 0) return false;
    const auto before = static_cast<uint8_t>(in[i - 1]);
    if (before == '"' || fuzz::is_separator_byte(before)) return false;
  }
  return true;
}

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::optional<std::string> read_file(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  char block[1 << 14];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

// The same source with other separators: a long run of them and a carriage
// return before every line feed (so no line end lies within a short look
// ahead of the scanner), and blanks, tabs and commas between tokens
// exchanged (a blank becomes a tab, a tab a comma, a comma a blank). Strings
// and comments are kept as they are, so the tokens, the lines and hence the
// whole run must stay the same. A file that ends inside a string is not reshaped: included
// into another, its string runs on into the text after the include, whose
// separators are then part of the string.
constexpr size_t LINE_END_PADDING = 80;

std::optional<std::string> reshape(std::string_view text) {
  std::string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\0') {
      out.append(text.substr(i));
      break;
    }
    if (c == ';') {
      const size_t end = std::min(text.find('\n', i), n);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '\n') {
      out.append(LINE_END_PADDING, ' ');
      out += "\t,\r\n";
      ++i;
    } else if (c == '"') {
      // The byte after the opening quote is contents even when it is a quote.
      out += text[i++];
      bool closed = false;
      while (i < n && text[i] != '\0' && text[i] != '\n') {
        out += text[i++];
        if (i < n && text[i] == '"') {
          out += text[i++];
          closed = true;
          break;
        }
      }
      if (!closed && i == n) return std::nullopt;
    } else if (fuzz::is_separator_byte(static_cast<uint8_t>(c))) {
      out += c == ' ' ? '\t' : c == '\t' ? ',' : c == ',' ? ' ' : c;
      ++i;
    } else {
      while (i < n && !fuzz::is_separator_byte(static_cast<uint8_t>(text[i]))) out += text[i++];
    }
  }
  return out;
}

// How a run is started: its options, the names of source and image and
// those the other files are laid out under.
struct Command {
  std::vector<std::string> options;
  std::string source = "main.asm";
  std::string image = "rom.v64";
  std::string include = PIECE_NAMES[1];
  std::string data = PIECE_NAMES[3];
  bool symbols = false;
  bool listing = false;
  bool depfile = false;
  bool extended = false;
  bool gnu = false;
};

// The command that the main source's first line asks for.
Command requested_command(std::string_view main) {
  Command c;
  if (main.empty() || (main[0] != ';' && main[0] != '#')) return c;
  const std::string_view line = main.substr(0, main.find('\n'));
  auto has = [&line](std::string_view word) { return line.find(word) != std::string_view::npos; };
  c.gnu = main[0] == '#' && has("syntax:gnu");
  if (c.gnu) c.options.insert(c.options.end(), {"--syntax", "gnu"});
  if (has("--checksum")) c.options.push_back("--checksum");
  c.extended = has("--extended");
  if (c.extended) c.options.push_back("--extended");
  c.listing = has("--listing");
  if (c.listing) c.options.insert(c.options.end(), {"--listing", "listing.txt"});
  c.symbols = has("--symbols");
  if (c.symbols) c.options.insert(c.options.end(), {"--symbols", "symbols.txt"});
  c.depfile = has("--depfile");
  if (c.depfile) c.options.insert(c.options.end(), {"--depfile", "deps.d"});
  const std::pair<const char*, const char*> sources[] = {
      {"as:~0", "~0.tmp"}, {"as:~1", "~1.tmp"}, {"as:rom", "rom.v64"}};
  for (const auto& [word, name] : sources) {
    if (has(word)) c.source = name;
  }
  const std::pair<const char*, const char*> images[] = {
      {"to:main", "main.asm"}, {"to:~0", "~0.tmp"}, {"to:~1", "~1.tmp"},
      {"to:a", "a.inc"},       {"to:d", "d.bin"}};
  for (const auto& [word, name] : images) {
    if (has(word)) c.image = name;
  }
  const std::pair<const char*, const char*> includes[] = {{"inc:~0", "~0.tmp"}, {"inc:~1", "~1.tmp"}};
  for (const auto& [word, name] : includes) {
    if (has(word) && c.source != name) c.include = name;
  }
  const std::pair<const char*, const char*> data[] = {{"bin:~0", "~0.tmp"}, {"bin:~1", "~1.tmp"}};
  for (const auto& [word, name] : data) {
    if (has(word) && c.source != name && c.include != name) c.data = name;
  }
  return c;
}

// The name the file of piece i is laid out under.
std::string laid_name(const Command& command, size_t i) {
  return i == 0 ? command.source : i == 1 ? command.include : i == 3 ? command.data : PIECE_NAMES[i];
}

// A path as the file it names in the run directory: "./a.inc" is "a.inc".
std::string plain(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

struct Outcome {
  int status;
  std::string printed;
  std::optional<std::string> image;
  std::optional<std::string> symbols;
  std::optional<std::string> listing;
  std::optional<std::string> depfile;
  int32_t location;       // at the end of the run
  int32_t bytes_written;  // by pass 3
  bool exchanged;         // the exchanged-pair order in force at the end
  bool literal_symbol;    // a symbol is named like a number, such as c or 12
};

// A name that also reads as a number when it is not yet defined. Pass 2
// sees only the symbols above a statement and pass 3 sees them all, so a
// .org, .block or .wantsize through such a name defined further down is
// measured with one value and emitted with another: the passes then part
// by design, and the counts are not compared.
bool literal_symbol(const AsmState& s) {
  for (const SymbolTable* table : {&s.symbols.labels, &s.symbols.constants}) {
    for (int i = 0; i < table->count(); ++i) {
      const std::string& name = table->entries[i].name;
      if (model::check(name) == EX_OK &&
          name.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

// The files of an input, the source files with other separators, or
// nothing when a file cannot be reshaped.
std::optional<std::vector<std::string>> reshape_all(const std::vector<std::string_view>& pieces) {
  std::vector<std::string> files;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const bool source = i + 1 < PIECE_COUNT;
    std::optional<std::string> file = source ? reshape(pieces[i]) : std::string(pieces[i]);
    if (!file) return std::nullopt;
    files.push_back(std::move(*file));
  }
  return files;
}

// Lays the files of an input into the emptied run directory, the main
// source under the command's name for it.
template <typename Text>
void lay_out(const std::vector<Text>& files, const Command& command) {
  clear_directory();
  for (size_t i = 0; i < files.size(); ++i) {
    write_file(laid_name(command, i).c_str(), files[i]);
  }
}

// True when a file of that name was laid out as an input.
template <typename Text>
bool is_input(const std::vector<Text>& files, const Command& command, const std::string& name) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (plain(name) == laid_name(command, i)) return true;
  }
  return false;
}

// True when the file of that name still holds what was laid out for it, or
// was not laid out at all.
template <typename Text>
bool kept_as_laid_out(const std::vector<Text>& files, const Command& command,
                      const std::string& name) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (laid_name(command, i) != plain(name)) continue;
    const std::optional<std::string> now = read_file(name.c_str());
    return now && *now == std::string_view(files[i]);
  }
  return true;
}

// The GNU front end's messages against the run's end: any text on the
// error channel opens with the heading "FILE: Assembler messages:" and holds
// errors, fatal errors or warnings (a message may quote a line feed, as GNU's do, so its
// lines are not checked one by one); an error fails the run, and a run that
// failed in the passes without one said why on standard output.
void check_gnu_messages(int status, const std::string& out, const std::string& errors) {
  const size_t heading = errors.find(": Assembler messages:\n");
  fuzz::expect(errors.empty() || (heading != std::string::npos &&
                                  errors.find('\n') == heading + 21),
               "the messages do not open with their heading");
  // GNU's fatal errors ("macros nested too deeply") end the run as errors do.
  const bool error = errors.find(": Error: ") != std::string::npos ||
                     errors.find(": Fatal error: ") != std::string::npos;
  fuzz::expect(errors.empty() || error || errors.find(": Warning: ") != std::string::npos,
               "a heading without a message under it");
  if (error) fuzz::expect(status == 255, "a run with an error succeeded");
  if (!error && !errors.empty()) fuzz::expect(ends_with(errors, "\n"), "a warning does not end its line");
  // (Before the passes, the copy of the source says why in its own words.)
  if (status == 255 && !error && out.find("\nPass1+2 ") != std::string::npos) {
    fuzz::expect(ends_with(out, "\nBuild Aborted!\n") || out.find("Error!") != std::string::npos,
                 "a run failed in the passes without saying why");
  }
}

// One whole run in the emptied run directory, checked against what a run
// must leave behind for the way it ended.
template <typename Text>
Outcome run_once(const std::vector<Text>& files, const Command& command) {
  lay_out(files, command);
  auto s = std::make_unique<AsmState>(Console::Mode::Capture, fuzz::FUZZ_NAME_KEY);
  std::vector<const char*> argv = {"quillon"};
  for (const std::string& option : command.options) argv.push_back(option.c_str());
  argv.push_back(command.source.c_str());
  if (command.image != "rom.v64") argv.push_back(command.image.c_str());
  const int status = run_quillon(*s, static_cast<int>(argv.size()), argv.data());
  const std::string& out = s->console.captured();
  const char* image = command.image.c_str();

  fuzz::expect(status == 0 || status == 255, "exit status is neither 0 nor 255");
  if (command.gnu) {
    check_gnu_messages(status, out, s->console.captured_errors());
  } else {
    fuzz::expect(s->console.captured_errors().empty(), "the quillon syntax wrote to the error channel");
  }
  // Whatever happened, no file the run read was written over, nor the
  // source, read or not. Only a file laid out as the work file "~0.tmp" that
  // is not the source is the run's to make: an include or .file that names
  // it reads the run's own text.
  bool body_read = false;
  for (const InputFile& input : s->files.inputs) {
    const std::string name = plain(input.path);
    body_read |= name == "~1.tmp";
    if (name == "~0.tmp" && command.source != "~0.tmp") continue;
    fuzz::expect(kept_as_laid_out(files, command, input.path), "the run wrote over an input");
  }
  fuzz::expect(kept_as_laid_out(files, command, command.source), "the run wrote over its source");
  // A source that is a work file is refused before the passes, and a run
  // that read the body file before pass 3.
  if (command.source == "~0.tmp" || command.source == "~1.tmp") {
    fuzz::expect(status == 255 && out.find("\nPass1 ") == std::string::npos &&
                     ends_with(out, "\nOutput file >" + command.source +
                                        "< is also an input of this run!\nBuild Aborted!\n"),
                 "a source that is a work file was not refused");
  }
  fuzz::expect(!body_read || status == 255, "a run that read the body file succeeded");
  if (status == 0) {
    fuzz::expect(exists(image), "a successful run left no image");
    fuzz::expect((command.image == "~0.tmp" || !exists("~0.tmp")) && !exists("~1.tmp"),
                 "a successful run left a temporary file");
    fuzz::expect(!ends_with(out, "\n"), "a successful run ends with a line feed");
    fuzz::expect(exists("symbols.txt") == command.symbols, "the symbol file is not as asked");
    fuzz::expect(exists("listing.txt") == command.listing, "the listing is not as asked");
    fuzz::expect(exists("deps.d") == command.depfile, "the dependency file is not as asked");
  } else {
    // Once the passes have begun, every failure closes with a line feed.
    if (out.find("\nPass1 ") != std::string::npos || out.find("\nPass1+2 ") != std::string::npos) {
      fuzz::expect(ends_with(out, "\n"), "a failed pass does not end with a line feed");
    }
    // (An image named like a temporary file may be that file, left behind.)
    const bool temporary = command.image == "~0.tmp" || command.image == "~1.tmp";
    if (!ends_with(out, "\nBuild Aborted!\n") && !temporary &&
        !is_input(files, command, command.image)) {
      fuzz::expect(!exists(image), "a failed pass left an image");
    }
    fuzz::expect(!exists("symbols.txt") && !exists("listing.txt") && !exists("deps.d"),
                 "a failed run left a symbol file, a listing or a dependency file");
  }
  return {status,
          out,
          status == 0 ? read_file(image) : std::nullopt,
          read_file("symbols.txt"),
          read_file("listing.txt"),
          read_file("deps.d"),
          s->out.location,
          s->out.bytes_written,
          !s->out.big_endian,
          literal_symbol(*s)};
}

// Shows where two console texts part, for the crash report.
void show_difference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 200 ? at - 200 : 0;
  std::fprintf(stderr, "\nfirst run from byte %zu:\n%s\n--- second run:\n%s\n---\n", from,
               a.substr(from, 400).c_str(), b.substr(from, 400).c_str());
}

struct Counters {
  int32_t location;
  int32_t bytes_written;
};

// Passes 1 and 2 alone, as the pipeline runs them: what pass 2 counted.
Counters count_only(const std::vector<std::string_view>& pieces, const Command& command) {
  lay_out(pieces, command);
  auto s = std::make_unique<AsmState>(Console::Mode::Capture, fuzz::FUZZ_NAME_KEY);
  s->run.source_path = command.source;
  s->run.image_path = command.image;
  s->extended = command.extended;
  CopyReport report;
  if (s->work_file.make(s->run.source_path, 0, report) == ST_FAIL)
    fuzz::fail("cannot copy the source");
  s->header.requested = false;
  PassRecords records;
  if (expand_includes(*s) == ST_FAIL || load_and_run_pass2(*s, records) == ST_FAIL) {
    fuzz::fail("passes 1 and 2 failed alone after a whole run succeeded");
  }
  return {s->out.location, s->out.bytes_written};
}

// The zero bytes that the end of pass 3 adds to reach a multiple of four.
uint32_t closing_fill(int32_t location) { return (4 - (static_cast<uint32_t>(location) & 3)) & 3; }

// After a successful run: pass 3 emitted exactly what pass 2 counted, and
// the image holds the header and every byte emitted, less at most one byte
// held back: one the run warned about, or the last byte of an odd closing
// fill byte-swapped.
void check_counts(const std::vector<std::string_view>& pieces, const Command& command,
                  const Outcome& run) {
  const Counters pass2 = count_only(pieces, command);
  const uint32_t fill = closing_fill(pass2.location);
  // The closing fill belongs to no statement: it leaves the counter.
  fuzz::expect(run.location == pass2.location, "pass 3 ended at another location than pass 2");
  fuzz::expect(static_cast<uint32_t>(run.bytes_written) ==
                   static_cast<uint32_t>(pass2.bytes_written) + fill,
               "pass 3 emitted another number of bytes than pass 2 counted");
  const size_t header = run.printed.find("\nBuilding Header...") != std::string::npos ? 64 : 0;
  const size_t body = static_cast<uint32_t>(run.bytes_written);
  const bool held = run.printed.find("\nWarning: 1 Byte unwritten.") != std::string::npos;
  const size_t size = run.image->size();
  fuzz::expect(size == header + body || ((held || run.exchanged) && size + 1 == header + body),
               "the image size does not match the bytes emitted");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  char home[4096];
  if (::getcwd(home, sizeof home) == nullptr) fuzz::fail("cannot read the current directory");
  g_home = home;
  adjust_arguments(argc, argv);

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/quillon-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fuzz::fail("cannot make the run directory");
  g_directory = pattern;
  std::atexit(remove_directory);

  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
      (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > FILE_SIZE_LIMIT)) {
    limit.rlim_cur = FILE_SIZE_LIMIT;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  if (!stays_inside(in)) return -1;
  const std::vector<std::string_view> pieces = split_pieces(in);

  enter(g_directory);
  const Command command = requested_command(pieces[0]);
  const Outcome first = run_once(pieces, command);
  // A second run, on a fresh state in a directory laid out afresh, must do
  // exactly the same: nothing may survive from one run into the next, and
  // other separators change nothing. (.file may read a source file, whose
  // bytes the separators would change, so there, and where a file cannot be
  // reshaped, the second run is the same input again.)
  std::optional<std::vector<std::string>> reshaped;
  if (!command.gnu && in.find(".file") == std::string_view::npos) reshaped = reshape_all(pieces);
  const Outcome second = reshaped ? run_once(*reshaped, command) : run_once(pieces, command);
  // A reshaped text is longer, so it may reach the file-size limit where the
  // first did not; the runs are then not comparable.
  const bool write_error = first.printed.find("\nWrite Error!") != std::string::npos ||
                           second.printed.find("\nWrite Error!") != std::string::npos;
  if (reshaped && write_error) {
    clear_directory();
    enter(g_home);
    return 0;
  }
  fuzz::expect(first.status == second.status, "a second run ended otherwise");
  if (first.printed != second.printed) {
    show_difference(first.printed, second.printed);
    fuzz::fail("a second run printed otherwise");
  }
  fuzz::expect(first.image == second.image, "a second run wrote another image");
  fuzz::expect(first.symbols == second.symbols, "a second run wrote other symbols");
  fuzz::expect(first.depfile == second.depfile, "a second run wrote another dependency file");
  // The listing shows the source text, separators and all.
  if (!reshaped) fuzz::expect(first.listing == second.listing, "a second run listed otherwise");
  if (!command.gnu && first.status == 0 && !first.literal_symbol) check_counts(pieces, command, first);
  clear_directory();
  enter(g_home);
  return 0;
}
