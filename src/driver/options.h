// The command-line options around a run: words that begin with "--", taken
// out of the arguments wherever they stand.
#pragma once

#include <string>
#include <vector>

#include "common/asm_state.h"

struct Options {
  bool checksum = false;        // fill the header's checksum words
  std::string symbols_path;     // where to write the symbol file, or empty
  std::string listing_path;     // where to write the listing, or empty
  std::vector<std::string> include_dirs;  // where else inputs are looked for, in order
  std::string depfile_path;     // where to write the dependency file, or empty
  bool extended = false;        // assemble the extended language
  std::string syntax;           // "gnu" or "quillon" (the default, also when empty)
  std::string origin;           // the first section's address as written, or empty
  std::vector<std::string> definitions;  // NAME=VALUE, in order
  bool cpp = false;             // run the C preprocessor on the source first
  bool help = false;
  bool version = false;
  std::vector<const char*> arguments;  // the words that are not options, in order
};

// Splits the command line (without the program name) into options and
// arguments. False with `error` set to a sentence for the console when an
// option is unknown or lacks the word that follows it.
bool parse_options(int count, const char* const* words, Options& options, std::string& error);

// The text of --help and --version, each ending with a line feed.
void print_help(AsmState& s);
void print_version(AsmState& s);
