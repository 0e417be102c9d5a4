/*
 * Turns the command line into an Options record and prints the help, both from one table of rows.
 * parse_options walks the words once: plain words become arguments, and an option's row says
 * through a member pointer where to store, with take_path moving the index over a value that
 * follows. Values are stored as text without a look at their meaning, so a malformed number passes
 * here. The first unknown option or missing value ends the walk with a sentence in error.
 */
#include "driver/options.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

// One row per option: its spelling, the word that follows it in --help and
// the noun of its error when the word is missing (none for an option alone),
// where it stores (a flag, one path of which the last given counts, or a
// list that every use adds to), and its lines of help.
struct OptionRow {
  const char* spelling;
  const char* value = nullptr;  // "FILE", "DIR", or none
  // Needed in every row with a path or paths, because take_path puts it into its message without a
  // null test.
  const char* noun = nullptr;   // what the value is, with its article: "a file name"
  // Each row sets exactly one of flag, path and paths. parse_options tests the first two in turn
  // and takes a row with neither as a list.
  bool Options::*flag = nullptr;
  std::string Options::*path = nullptr;
  std::vector<std::string> Options::*paths = nullptr;  // the option repeats
  // Must be set in every row: print_help walks it without a null test.
  const char* help;             // lines split by "\n"
};

// Parsing and --help both read this table, so a new row is accepted and listed at once, in the
// place where it stands. The designators in a row must follow the order of OptionRow's fields.
constexpr OptionRow OPTION_ROWS[] = {
    {.spelling = "--checksum",
     .flag = &Options::checksum,
     .help = "fill the header's two checksum words for the boot code found\n"
             "in the image (6101, 6102, 6103, 6105, 6106; else 6102);\n"
             "needs .v64header and an image of at least $101000 bytes"},
    {.spelling = "--symbols",
     .value = "FILE",
     .noun = "a file name",
     .path = &Options::symbols_path,
     .help = "write every label and constant, sorted by value, as lines\n"
             "of eight hex digits, a blank and the name"},
    {.spelling = "--listing",
     .value = "FILE",
     .noun = "a file name",
     .path = &Options::listing_path,
     .help = "write every source line with its file and line, the\n"
             "location it starts at and the bytes it emitted"},
    {.spelling = "--include-dir",
     .value = "DIR",
     .noun = "a directory name",
     .paths = &Options::include_dirs,
     .help = "look in DIR for an .include or .file input that the\n"
             "current directory lacks; may be given more than once,\n"
             "the directories are searched in the order given"},
    {.spelling = "--depfile",
     .value = "FILE",
     .noun = "a file name",
     .path = &Options::depfile_path,
     .help = "write a Make rule: the image depends on the source and on\n"
             "every file it includes or reads with .file"},
    {.spelling = "--extended",
     .flag = &Options::extended,
     .help = "assemble the larger language as well: 32-bit constants and\n"
             "addresses, branches of +-128 KB, any number of symbols,\n"
             "ABI register names, the FPU's instructions and\n"
             "pseudo-instructions; a source that assembles without it\n"
             "gives the same output with it"},
    {.spelling = "--syntax",
     .value = "NAME",
     .noun = "a syntax name",
     .path = &Options::syntax,
     .help = "read the source in this syntax: quillon (the default) or\n"
             "gnu, MIPS assembly as the GNU assembler reads it, laid\n"
             "out in sections from the origin"},
    {.spelling = "--origin",
     .value = "ADDRESS",
     .noun = "an address",
     .path = &Options::origin,
     .help = "where the first section starts, in the numbers of the\n"
             "syntax (gnu: 0x80000400 when not given; quillon: the\n"
             "location counter's start, 0 when not given)"},
    {.spelling = "--define",
     .value = "NAME=VALUE",
     .noun = "a definition NAME=VALUE",
     .paths = &Options::definitions,
     .help = "define the constant NAME before the first line, VALUE in\n"
             "the numbers of the syntax; may be given more than once;\n"
             "with --cpp, NAME alone means NAME=1"},
    {.spelling = "--cpp",
     .flag = &Options::cpp,
     .help = "with --syntax gnu: run the C preprocessor first,\n"
             "cpp -x assembler-with-cpp, with -D for each --define and\n"
             "-I for each --include-dir; messages name the files and\n"
             "lines that cpp read"},
    {.spelling = "--help", .flag = &Options::help, .help = "show this text"},
    {.spelling = "--version", .flag = &Options::version, .help = "show the version"},
};

// The column where the help of an option starts; a spelling with its value
// that leaves less than two blanks before it stands on a line of its own.
constexpr size_t HELP_COLUMN = 18;

// Two dashes alone also count, and are then reported as an unknown option rather than ending the
// options; a word with a single dash, such as -x, is a plain argument.
bool is_option(const char* word) { return std::strncmp(word, "--", 2) == 0; }

// Matches the whole spelling: abbreviations and the form --origin=ADDRESS are not found.
const OptionRow* find_option(const char* word) {
  for (const OptionRow& row : OPTION_ROWS) {
    if (std::strcmp(word, row.spelling) == 0) return &row;
  }
  return nullptr;
}

// Takes the name that must follow the option of `row`; false with a
// sentence when it is missing.
bool take_path(const OptionRow& row, int count, const char* const* words, int& i, std::string& path,
               std::string& error) {
  // A value that starts with two dashes counts as missing: --symbols --listing a.txt stops with
  // "Option --symbols needs a file name after it!". A file with such a name can be given as
  // ./--name.
  if (i + 1 >= count || is_option(words[i + 1])) {
    error = std::string("Option ") + row.spelling + " needs " + row.noun + " after it!";
    return false;
  }
  // Leaves i on the value, and the caller's loop then steps past it: for --symbols a.sym x.asm, i
  // goes from 0 to 1 here and to 2 in the loop.
  path = words[++i];
  return true;
}

}  // namespace

// Takes words[0] like any other word, so a program name passed there would become an argument.
// After a failure, options keeps what was stored before the faulty word.
bool parse_options(int count, const char* const* words, Options& options, std::string& error) {
  for (int i = 0; i < count; ++i) {
    const char* word = words[i];
    if (!is_option(word)) {
      options.arguments.push_back(word);
      continue;
    }
    const OptionRow* row = find_option(word);
    if (row == nullptr) {
      error = std::string("Unknown option >") + word + "<! quillon --help lists the options.";
      return false;
    }
    if (row->flag != nullptr) {
      options.*row->flag = true;
    } else if (row->path != nullptr) {
      if (!take_path(*row, count, words, i, options.*row->path, error)) return false;
    } else {
      // Read into a local first, so that a missing value adds no entry to the list.
      std::string path;
      if (!take_path(*row, count, words, i, path, error)) return false;
      (options.*row->paths).push_back(std::move(path));
    }
  }
  return true;
}

void print_help(AsmState& s) {
  std::string text =
      "\n\nUsage: quillon [options] source.asm [image]"
      "\nAssembles source.asm into a cartridge image (rom.v64 when no image is named)."
      "\n\nOptions, which may stand anywhere on the command line:";
  for (const OptionRow& row : OPTION_ROWS) {
    std::string name = std::string("  ") + row.spelling;
    if (row.value != nullptr) name += std::string(" ") + row.value;
    text += "\n" + name;
    // The name includes its two leading blanks. "  --symbols FILE" has 16 characters, and 16 + 2
    // just fits, leaving two blanks before the help; "  --include-dir DIR" has 19, so it gets its
    // own line and the cleared name makes the next one start with 18 blanks.
    if (name.size() + 2 > HELP_COLUMN) {
      text += "\n";
      name.clear();
    }
    // Cannot wrap below zero, as the name is at most 16 characters long or empty by now.
    text.append(HELP_COLUMN - name.size(), ' ');
    for (const char* line = row.help; *line != '\0'; ++line) {
      text += *line;
      // Indents the continuation lines to the same column, so the help strings in the table hold
      // no indentation of their own.
      if (*line == '\n') text.append(HELP_COLUMN, ' ');
    }
  }
  // This part is written by hand, not drawn from a table, so a change to the statements has to be
  // repeated here.
  text +=
      "\n\nStatements:"
      "\n  NAME:                    label, the current location"
      "\n  NAME equ EXPR            constant"
      "\n  .include \"FILE\"          another source, expanded in place"
      "\n  .byte V|\"TEXT\",...       bytes"
      "\n  .hword V,...             16-bit values"
      "\n  .word V,...              32-bit values"
      "\n  .org ADDRESS             set the location counter"
      "\n  .align2 .align4 .align8  pad with zero bytes to a multiple"
      "\n  .block COUNT,FILL        COUNT bytes of FILL"
      "\n  .wantsize SIZE           pad the image, header included, to SIZE bytes"
      "\n  .file \"FILE\"             the raw bytes of a file"
      "\n  .changebytes             exchange the bytes of every 16-bit unit from here"
      "\n  .nochangebytes           big-endian order from here"
      "\n  .v64header               write the 64-byte cartridge header"
      "\n  .romname \"NAME\"  .romid \"ID\"  .manufacturer \"M\"  .romcountry \"C\""
      "\n                           the header's fields"
      "\nNumbers: decimal, $hex, %binary; expressions are one word: | & + - / * ( )\n";
  s.console.write(text);
}

void print_version(AsmState& s) { s.console.write("\nquillon v.991\n"); }
