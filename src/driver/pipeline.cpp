#include "driver/pipeline.h"

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "assemble/insn_table.h"
#include "driver/directory_lock.h"
#include "common/files.h"
#include "common/memory_guard.h"
#include "common/streams.h"
#include "driver/options.h"
#include "driver/passes.h"
#include "output/checksum.h"
#include "output/depfile.h"
#include "output/header.h"
#include "output/listing.h"
#include "output/symbol_file.h"
#include "source/includes.h"

namespace {

constexpr int EXIT_FAILED = 255;

// Copies the source into the work file; false after saying why not, with no
// file left behind.
bool make_work_file(AsmState& s) {
  CopyReport report;
  // The source's text is kept for pass 1, which need not read it again.
  Status copied;
  const int64_t size = file_size(s.source_path).value_or(0);
  if (size > 0) {
    s.source_room = include_room(static_cast<size_t>(size));
    copied = copy_file_keeping(s.source_path, s.work_path, s.source_text, s.source_room, &report);
  } else {
    copied = copy_file(s.source_path, s.work_path, &report);
  }
  if (copied == ST_FAIL) {
    s.source_text.release();
    if (report.write_failed) {
      s.console.write("\nWrite Error!");
      delete_file(s.work_path);
    } else {
      s.console.write("\nFile not found/readable!");
    }
    return false;
  }
  if (report.saw_nul) {
    s.source_text.release();
    s.console.print("\nFile >%s< contains a NUL byte!", s.source_path.c_str());
    delete_file(s.work_path);
    return false;
  }
  s.work_file_unwritten = report.reserved;
  note_input(s.files, s.source_path);
  return true;
}

// Prints a pass heading and hands it out at once, so that the progress
// shows even when a run is cut short.
void progress(AsmState& s, const char* text) {
  s.console.write(text);
  s.console.flush();
}

// The work files are the run's own, made, emptied and deleted as it goes:
// a source that is one of them (by any name or link) would be lost, and so
// would any other input that is the body file once pass 3 begins. Refuses
// such a run before that file is written; true after the refusal.
bool refuse_work_file_input(AsmState& s, bool source_only) {
  const std::string* clash = nullptr;
  if (source_only) {
    for (const std::string* work : {&s.work_path, &s.body_path}) {
      if (!clash && same_file(s.source_path, *work)) clash = work;
    }
  } else {
    const std::vector<std::string> body = {s.body_path};
    if (output_naming_input(s.files, body)) clash = &s.body_path;
  }
  if (clash == nullptr) return false;
  s.console.print("\nOutput file >%s< is also an input of this run!", clash->c_str());
  s.console.write("\nBuild Aborted!\n");
  return true;
}

// Sets the state's listing for the life of a build and clears it after.
class ListingScope {
 public:
  ListingScope(AsmState& s, bool wanted) : s_(s) {
    if (wanted) s_.observer = &listing_;
  }
  ~ListingScope() { s_.observer = nullptr; }
  ListingScope(const ListingScope&) = delete;
  ListingScope& operator=(const ListingScope&) = delete;
  const Listing& listing() const { return listing_; }

 private:
  AsmState& s_;
  Listing listing_;
};

// Refuses --checksum after pass 3 when the image it would finish could not
// carry one; true after the refusal has been printed.
bool refuse_checksum(AsmState& s) {
  int64_t body = file_size(s.body_path).value_or(0);
  int64_t image = body + (s.header_requested == HEADER_REQUESTED ? HEADER_SIZE : 0);
  std::string refusal = checksum_refusal(s, image);
  if (refusal.empty()) return false;
  s.console.print("\n%s", refusal.c_str());
  return true;
}

// The paths the run is about to write: the image and each extra output asked for.
std::vector<std::string> output_paths(const AsmState& s, const Options& options) {
  std::vector<std::string> paths = {s.image_path};
  for (const std::string* extra : {&options.symbols_path, &options.listing_path,
                                   &options.depfile_path}) {
    if (!extra->empty()) paths.push_back(*extra);
  }
  return paths;
}

// Refuses, before anything is written, an output that would be written over
// a file the run has read or over another of its outputs; true after the
// refusal has been printed.
bool refuse_outputs(AsmState& s, const Options& options) {
  const std::vector<std::string> paths = output_paths(s, options);
  if (const std::string* clash = output_naming_input(s.files, paths)) {
    s.console.print("\nOutput file >%s< is also an input of this run!", clash->c_str());
    return true;
  }
  if (const std::string* twice = output_named_twice(paths)) {
    s.console.print("\nOutput file >%s< is also another output of this run!", twice->c_str());
    return true;
  }
  return false;
}

// What a build writes besides the image, after the image is complete. False
// after a message, with the image and whatever else it wrote removed, so
// that a failed run leaves none of its files behind.
bool finish_extras(AsmState& s, const Options& options, const Listing& listing) {
  const bool ok = guard_memory(s.console, [&] {
                    bool written = !options.checksum || fill_image_checksum(s) != ST_FAIL;
                    if (written && !options.symbols_path.empty()) {
                      written = write_symbol_file(s, options.symbols_path) != ST_FAIL;
                    }
                    if (written && !options.listing_path.empty()) {
                      written = write_listing(s, listing, options.listing_path) != ST_FAIL;
                    }
                    if (written && !options.depfile_path.empty()) {
                      written = write_depfile(s, options.depfile_path) != ST_FAIL;
                    }
                    return written;
                  }).value_or(false);
  if (ok) return true;
  discard_outputs(s);
  return false;
}

int build(AsmState& s, const Options& options) {
  // Another run in this directory would meet this one's temporary files
  // under the same names; the runs take turns for the whole build.
  const DirectoryLock turn(".");
  const auto& args = options.arguments;
  s.image_path = args.size() == 2 ? args[1] : "rom.v64";
  s.body_path = "~1.tmp";
  s.work_path = "~0.tmp";
  s.source_path = args[0];
  s.include_dirs = options.include_dirs;
  s.extended = options.extended;
  s.console.print("\n\nAssembling File: %s", s.source_path.c_str());
  s.console.print("\nImage File:      %s", s.image_path.c_str());
  if (!options.symbols_path.empty()) {
    s.console.print("\nSymbol File:     %s", options.symbols_path.c_str());
  }
  if (!options.listing_path.empty()) {
    s.console.print("\nListing File:    %s", options.listing_path.c_str());
  }
  if (!options.depfile_path.empty()) {
    s.console.print("\nDepend File:     %s", options.depfile_path.c_str());
  }

  // A write beyond the file-size limit then fails like any other, is
  // reported, and takes back the outputs begun, instead of ending the run
  // with an image cut short.
  std::signal(SIGXFSZ, SIG_IGN);
  if (refuse_work_file_input(s, true)) return EXIT_FAILED;
  const std::optional<bool> made = guard_memory(s.console, [&] { return make_work_file(s); });
  if (!made.value_or(false)) {
    // A copy cut short for want of memory leaves no file behind.
    if (!made && !same_file(s.source_path, s.work_path)) delete_file(s.work_path);
    return EXIT_FAILED;
  }
  s.header_requested = 0;
  ListingScope listing(s, !options.listing_path.empty());

  progress(s, "\nPass1 ");
  if (expand_includes(s) == ST_FAIL) {
    s.console.write("\n");
    return EXIT_FAILED;
  }
  progress(s, "ok!\nPass2 ");
  PassRecords records;
  if (load_and_run_pass2(s, records) == ST_FAIL) {
    s.console.write("\n");
    delete_file(s.work_path);
    return EXIT_FAILED;
  }
  progress(s, "ok!");
  if (refuse_work_file_input(s, false)) {
    delete_file(s.work_path);
    return EXIT_FAILED;
  }
  progress(s, "\nPass3 ");
  if (load_and_run_pass3(s, records) == ST_FAIL) {
    s.console.write("\n");
    delete_file(s.work_path);
    return EXIT_FAILED;
  }
  s.console.write("ok!");
  delete_file(s.work_path);
  if (guard_memory(s.console, [&] {
        return refuse_outputs(s, options) || (options.checksum && refuse_checksum(s));
      }).value_or(true)) {
    s.console.write("\nBuild Aborted!\n");
    delete_file(s.body_path);
    return EXIT_FAILED;
  }
  if (guard_memory(s.console, [&] { return finish_image(s); }).value_or(ST_FAIL) == ST_FAIL) {
    s.console.write("\nBuild Aborted!\n");
    delete_file(s.work_path);
    delete_file(s.body_path);
    // An image cut short must not pass for a fresh one.
    discard_outputs(s);
    return EXIT_FAILED;
  }
  if (!finish_extras(s, options, listing.listing())) {
    s.console.write("\nBuild Aborted!\n");
    return EXIT_FAILED;
  }
  return 0;
}

int run(AsmState& s, int argc, const char* const* argv) {
  s.console.write("\nquillon MIPS r4xxx Assembler v.991 by Tolvan/BRACKWATER");
  Options options;
  std::string error;
  if (!parse_options(argc > 1 ? argc - 1 : 0, argv + 1, options, error)) {
    s.console.print("\n%s\n", error.c_str());
    return EXIT_FAILED;
  }
  if (options.help) {
    print_help(s);
    return 0;
  }
  if (options.version) {
    print_version(s);
    return 0;
  }
  if (options.arguments.size() != 1 && options.arguments.size() != 2) {
    s.console.write("\nSyntax: quillon (source.asm) [(dest.xxx)]");
    s.console.write("\nIf no target file is specified it will be named >rom.v64<\n");
    return EXIT_FAILED;
  }
  return build(s, options);
}

}  // namespace

int run_quillon(AsmState& s, int argc, const char* const* argv) {
  // Each step of the build has its own guard, which ends it as that step
  // fails; this one takes the rest, such as the options.
  return guard_memory(s.console, [&] { return run(s, argc, argv); }).value_or(EXIT_FAILED);
}
