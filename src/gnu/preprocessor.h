// The C preprocessor before the GNU syntax: the machine's cpp, started by an
// argument vector, reads the source with its #include, #define and #if, and
// its output, line markers and all, is the text the passes read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/asm_state.h"

namespace gnu {

// The argument vector that preprocesses `source`: "-D" with each definition
// and "-I" with each directory, each a word of its own, and the source as a
// path that no option reading can take for one ("./-x.S" for "-x.S").
std::vector<std::string> cpp_words(const std::string& source,
                                   const std::vector<std::string>& definitions,
                                   const std::vector<std::string>& include_dirs);

// The files that the markers of a preprocessor's output say it began to
// read (flag 1), decoded, in order, each once; the names in angle brackets
// ("<built-in>", "<command-line>") are none.
std::vector<std::string> entered_files(std::string_view text);

// `text` with every line marker that names `from` naming `to` instead.
std::string rename_in_markers(std::string_view text, const std::string& from,
                              const std::string& to);

// Runs cpp on s.run.source_path with the definitions ("NAME" or
// "NAME=VALUE") and the run's include directories. Its standard error goes
// to the console's error channel. On success `text` holds its output, whose
// markers name the source as the command line did, and the source and every
// file cpp read are inputs of the run. False after the message when cpp
// cannot be started, fails, or writes a NUL byte.
bool preprocess(AsmState& s, const std::vector<std::string>& definitions, std::string& text);

}  // namespace gnu
