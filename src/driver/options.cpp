/*
 * Walks the command line once, left to right, sorting its words into flags, paths and plain
 * arguments, and holds the help and version texts. An option with a value goes through take_path,
 * which moves the loop's own index onto the value so that the loop does not meet it again. Parsing
 * stops at the first bad word, and what earlier words stored in Options stays there. --help and
 * --version are only recorded, so a bad word after them still fails.
 */
#include "driver/options.h"

#include <cstring>
#include <utility>

namespace {

// Two dashes are enough: "-x" and "-" count as plain arguments, while a bare "--" counts as an
// option.
bool is_option(const char* word) { return std::strncmp(word, "--", 2) == 0; }

// Takes the name of a file (or what `kind` says) that must follow an
// option; false with a sentence when it is missing.
bool take_path(const char* option, int count, const char* const* words, int& i,
               std::string& path, std::string& error, const char* kind = "file") {
  // The count is tested first, so the next word is read only when there is one. In "--symbols
  // --listing a.txt" the name for --symbols is reported missing instead of --listing being taken
  // as a file.
  if (i + 1 >= count || is_option(words[i + 1])) {
    error = std::string("Option ") + option + " needs a " + kind + " name after it!";
    return false;
  }
  // The index moves only on success. With the option at 0 and its name at 1, i becomes 1 and the
  // loop goes on at 2.
  path = words[++i];
  return true;
}

}  // namespace

bool parse_options(int count, const char* const* words, Options& options, std::string& error) {
  for (int i = 0; i < count; ++i) {
    const char* word = words[i];
    if (!is_option(word)) {
      // Only the pointer is kept, so the words must outlive `options`.
      options.arguments.push_back(word);
    } else if (std::strcmp(word, "--checksum") == 0) {
      options.checksum = true;
    } else if (std::strcmp(word, "--symbols") == 0) {
      if (!take_path(word, count, words, i, options.symbols_path, error)) return false;
    } else if (std::strcmp(word, "--listing") == 0) {
      if (!take_path(word, count, words, i, options.listing_path, error)) return false;
    } else if (std::strcmp(word, "--include-dir") == 0) {
      std::string dir;
      if (!take_path(word, count, words, i, dir, error, "directory")) return false;
      // Directories add up in the order given, whereas a second --symbols, --listing or --depfile
      // replaces the path of the first.
      options.include_dirs.push_back(std::move(dir));
    } else if (std::strcmp(word, "--depfile") == 0) {
      if (!take_path(word, count, words, i, options.depfile_path, error)) return false;
    } else if (std::strcmp(word, "--extended") == 0) {
      options.extended = true;
    } else if (std::strcmp(word, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(word, "--version") == 0) {
      options.version = true;
    } else {
      // Names are compared whole, so "--sym" and "--symbols=a.txt" both end here.
      error = std::string("Unknown option >") + word + "<! quillon --help lists the options.";
      return false;
    }
  }
  // An empty command line succeeds too; how many arguments were given is not checked here.
  return true;
}

// The option list is plain text, separate from the comparisons in parse_options, so an option
// added or changed there must be edited here as well.
void print_help(AsmState& s) {
  s.console.write(
      "\n\nUsage: quillon [options] source.asm [image]"
      "\nAssembles source.asm into a cartridge image (rom.v64 when no image is named)."
      "\n\nOptions, which may stand anywhere on the command line:"
      "\n  --checksum      fill the header's two checksum words for the boot code found"
      "\n                  in the image (6101, 6102, 6103, 6105, 6106; else 6102);"
      "\n                  needs .v64header and an image of at least $101000 bytes"
      "\n  --symbols FILE  write every label and constant, sorted by value, as lines"
      "\n                  of eight hex digits, a blank and the name"
      "\n  --listing FILE  write every source line with its file and line, the"
      "\n                  location it starts at and the bytes it emitted"
      "\n  --include-dir DIR"
      "\n                  look in DIR for an .include or .file input that the"
      "\n                  current directory lacks; may be given more than once,"
      "\n                  the directories are searched in the order given"
      "\n  --depfile FILE  write a Make rule: the image depends on the source and on"
      "\n                  every file it includes or reads with .file"
      "\n  --extended      assemble the larger language as well: 32-bit constants and"
      "\n                  addresses, branches of +-128 KB, any number of symbols,"
      "\n                  ABI register names, the FPU's instructions and"
      "\n                  pseudo-instructions; a source that assembles without it"
      "\n                  gives the same output with it"
      "\n  --help          show this text"
      "\n  --version       show the version"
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
      "\nNumbers: decimal, $hex, %binary; expressions are one word: | & + - / * ( )\n");
}

void print_version(AsmState& s) { s.console.write("\nquillon v.991\n"); }
