/*
 * Runs the system's cpp over a source and hands its output on as the text to assemble. preprocess
 * builds the command with cpp_words, refuses a failed run before it touches the caller's text,
 * then puts the source's own spelling back into the line markers and records the input files.
 * Renaming and collecting names share one scan, for_each_marker, and both compare decoded names.
 * The rename comes first, so that entered_files meets the source under the name the run knows it
 * by.
 */
#include "gnu/preprocessor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/spawn.h"
#include "gnu/lexer.h"
#include "gnu/line_marker.h"

namespace gnu {
namespace {

// A name as a marker writes it between its quotes.
std::string marker_escaped(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // A name a"b comes out as a\"b; a raw newline would break the marker's single line in two.
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The path cpp is given for `source`: one that begins with '-' would be
// read as an option ("-" as the standard input).
std::string source_word(const std::string& source) {
  return !source.empty() && source[0] == '-' ? "./" + source : source;
}

// Calls `each` with every line marker of the text, in order.
template <typename Each>
void for_each_marker(std::string_view text, Each each) {
  for (size_t pos = 0; pos < text.size();) {
    LineMarker marker;
    if (read_line_marker(text, pos, marker)) {
      each(pos, marker);
      pos = marker.end;
      continue;
    }
    // A line that is no marker is skipped whole; a last line without a newline moves pos to the
    // end and stops the loop.
    const size_t feed = text.find('\n', pos);
    pos = feed == std::string_view::npos ? text.size() : feed + 1;
  }
}

}  // namespace

std::vector<std::string> cpp_words(const std::string& source,
                                   const std::vector<std::string>& definitions,
                                   const std::vector<std::string>& include_dirs) {
  std::vector<std::string> words = {"cpp", "-x", "assembler-with-cpp"};
  for (const std::string& definition : definitions) {
    words.push_back("-D");
    words.push_back(definition);
  }
  for (const std::string& dir : include_dirs) {
    words.push_back("-I");
    words.push_back(dir);
  }
  // The source stays the last word: preprocess takes it back with words.back().
  words.push_back(source_word(source));
  return words;
}

std::vector<std::string> entered_files(std::string_view text) {
  std::vector<std::string> files;
  for_each_marker(text, [&](size_t, const LineMarker& marker) {
    if (!marker.entered) return;
    std::string name = decode_string(marker.name);
    // The size test keeps front() and back() off an empty name, and keeps a lone "<" from passing
    // as bracketed.
    if (name.size() >= 2 && name.front() == '<' && name.back() == '>') return;
    if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(std::move(name));
  });
  return files;
}

std::string rename_in_markers(std::string_view text, const std::string& from,
                              const std::string& to) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  const std::string quoted = marker_escaped(to);
  for_each_marker(text, [&](size_t, const LineMarker& marker) {
    if (decode_string(marker.name) != from) return;
    // The name must be a view into `text`, since its offset comes from the two pointers. In # 1
    // "./-x.S" it starts at 5 and is 6 long: the first 5 bytes are copied, the new name follows,
    // and copying resumes at 11, the closing quote.
    const size_t name_at = static_cast<size_t>(marker.name.data() - text.data());
    out.append(text.substr(copied, name_at - copied));
    out += quoted;
    copied = name_at + marker.name.size();
  });
  out.append(text.substr(copied));
  return out;
}

bool preprocess(AsmState& s, const std::vector<std::string>& definitions, std::string& text) {
  const std::string& source = s.run.source_path;
  const std::vector<std::string> words = cpp_words(source, definitions, s.run.include_dirs);
  ProgramRun run;
  run_program(words, run);
  // Written before any check, so that warnings of a successful run show too.
  if (!run.err.empty()) s.console.write_error(run.err);
  if (!run.started && run.error == ENOENT) {
    s.console.write("\nThe C preprocessor >cpp< is not in the PATH!");
    return false;
  }
  if (!run.started) {
    s.console.print("\nCannot run the C preprocessor >cpp<: %s!", std::strerror(run.error));
    return false;
  }
  if (run.error != 0) {
    s.console.print("\nCannot read the output of the C preprocessor >cpp<: %s!",
                    std::strerror(run.error));
    return false;
  }
  if (run.signal != 0) {
    s.console.print("\nThe C preprocessor >cpp< was ended by signal %d!", run.signal);
    return false;
  }
  if (run.exit_status != 0) {
    s.console.print("\nThe C preprocessor >cpp< failed with exit status %d!", run.exit_status);
    return false;
  }
  if (run.out.find('\0') != std::string::npos) {
    s.console.print("\nFile >%s< contains a NUL byte!", source.c_str());
    return false;
  }
  const std::string spoken = words.back();
  // The two differ only when source_word put "./" in front; otherwise the output is moved, and
  // run.out must not be read afterwards.
  text = spoken == source ? std::move(run.out) : rename_in_markers(run.out, spoken, source);
  note_input(s.files, source);
  for (const std::string& name : entered_files(text)) {
    // A marker the source wrote itself may name a file that is not there.
    if (::access(name.c_str(), F_OK) == 0) note_input(s.files, name);
  }
  return true;
}

}  // namespace gnu
