// Runs the built quillon in a fresh temporary directory and reports what it
// printed, its exit status and the files it left behind.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// A directory that exists for the life of the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Path of a name inside the directory.
  std::string at(std::string_view name) const;
  // Writes a file, making the directories its name holds ("lib/a.inc").
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

struct RunResult {
  std::string out;   // standard output, byte for byte
  std::string err;   // standard error
  int status = -1;   // exit status; -2 when killed after the time limit
};

// Runs quillon with the arguments, the directory being the current one.
// With QUILLON_E2E_EXTENDED_SAME set (and not "0"), a run that exits 0 is
// repeated with --extended in a copy of the directory as it was before the
// run, at the same path; what it prints, its status and every file it
// leaves must be the same, else the test fails. The first run's files are
// what the caller sees.
RunResult run_quillon(const TempDir& dir, const std::vector<std::string>& args,
                      int time_limit_seconds = 60);

// run_quillon without the repetition with --extended, for a source whose
// meaning the extended language changes by design: a jump whose target lies
// outside its 256 MB region, which the default language assembles (its
// field drops the target's bits 31..28) and the extended one refuses.
RunResult run_quillon_default_only(const TempDir& dir, const std::vector<std::string>& args,
                                   int time_limit_seconds = 60);

// run_quillon with every file the run writes held to `bytes` at most. The
// signal SIGXFSZ keeps its default action, which ends a process that writes
// beyond the limit unless, as quillon does, it ignores the signal; a write
// beyond then fails as on a full disk.
RunResult run_quillon_limited(const TempDir& dir, const std::vector<std::string>& args,
                              long bytes, int time_limit_seconds = 60);

// run_quillon with the run's address space held to `bytes` at most, so that
// allocations beyond fail as on a machine out of memory. A sanitizer build
// of quillon reserves far more address space than any such limit leaves.
RunResult run_quillon_in_memory(const TempDir& dir, const std::vector<std::string>& args,
                                long bytes, int time_limit_seconds = 60);

// The console text every run begins with: the banner.
std::string banner();
// Banner and the two name lines of a run.
std::string heading(std::string_view source, std::string_view image = "rom.v64");
// The text of a clean run without header.
std::string clean_run(std::string_view source = "main.asm", std::string_view image = "rom.v64");

// The 64 cartridge header bytes as hex, with the name, the four id bytes
// (manufacturer, two rom id characters, country) and, when exchanged, every
// pair of bytes swapped.
std::string header_hex(const std::string& name = "", const std::string& ids = std::string(4, '\0'),
                       bool exchanged = false);

// Bytes written as hex pairs separated by blanks ("80 37 12 40"), and back.
std::string hex(std::string_view bytes);
std::string unhex(std::string_view text);

// One end-to-end case: files laid into a fresh directory, the arguments, and
// what must come out.
struct Case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  std::string out;                         // exact standard output
  int status = 0;
  std::optional<std::string> image;        // image bytes as hex; nullopt: no image file
  std::vector<std::string> args = {"main.asm"};
  std::string image_name = "rom.v64";
  bool work_left = false;                  // "~0.tmp" remains
  bool body_left = false;                  // "~1.tmp" remains
};

// Runs a case and checks every expectation with gtest assertions.
void check_case(const Case& c);

// For gtest's parameter names.
std::string case_name(const Case& c);
// Shows a case by its name in gtest's messages.
void PrintTo(const Case& c, std::ostream* os);

}  // namespace e2e
