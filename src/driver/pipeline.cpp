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
#include "gnu/assembler.h"
#include "gnu/preprocessor.h"
#include "output/checksum.h"
#include "output/depfile.h"
#include "output/header.h"
#include "output/listing.h"
#include "output/symbol_file.h"
#include "source/includes.h"
#include "symbols/expression.h"

namespace {

constexpr int EXIT_FAILED = 255;

// The files a build makes, and what a failure leaves of them: the work file
// ~0.tmp, the body file ~1.tmp and the outputs. The build names each step as
// it begins; when the scope closes before the build is done, every output
// the run has opened is removed, and of the temporary files what the step
// that failed may not leave:
// - the copy into the work file: the copy made so far (never the source,
//   nor a file of that name where no copy was begun);
// - the C preprocessor, which takes the work file's place: nothing, its
//   output being held in memory only;
// - pass 1: nothing, so that ~0.tmp shows the text as far as it got;
// - pass 2, the check of the inputs against the body file, pass 3: ~0.tmp,
//   where a failed pass 3 leaves ~1.tmp as far as it got;
// - the checks of the outputs and the image: ~1.tmp.
class BuildFiles {
 public:
  enum class Step {
    CHECK_SOURCE, WORK_FILE, PREPROCESS, PASS1, PASS2, CHECK_BODY, PASS3, CHECK_OUTPUTS, IMAGE, EXTRAS, DONE
  };

  explicit BuildFiles(AsmState& s) : s_(s) {}
  ~BuildFiles() {
    if (step_ == Step::DONE) return;
    if (work_made_ && step_ != Step::PASS1 &&
        (step_ != Step::WORK_FILE || !same_file(s_.run.source_path, s_.work_file.path()))) {
      delete_file(s_.work_file.path());
    }
    if (body_made_) delete_file(s_.run.body_path);
    discard_outputs(s_);
  }
  BuildFiles(const BuildFiles&) = delete;
  BuildFiles& operator=(const BuildFiles&) = delete;

  void begin(Step step) {
    step_ = step;
    if (step == Step::WORK_FILE) work_made_ = true;
  }
  // The copy into the work file was not begun: a file of that name is not the run's.
  void work_file_not_begun() { work_made_ = false; }
  // Pass 3 is done: the work file goes, and the body file is the run's.
  void passes_done() {
    if (work_made_) delete_file(s_.work_file.path());
    work_made_ = false;
    body_made_ = true;
  }
  // The image is complete, and has taken the body file's place.
  void image_done() { body_made_ = false; }

  // Ends the build as the step begun last has failed: ends its messages
  // and gives the exit status. The copy has printed its own; a pass's end
  // with a line feed, any other step's with "Build Aborted!".
  int failed() {
    if (step_ == Step::PASS1 || step_ == Step::PASS2 || step_ == Step::PASS3) {
      s_.console.write("\n");
    } else if (step_ != Step::WORK_FILE) {
      s_.console.write("\nBuild Aborted!\n");
    }
    return EXIT_FAILED;
  }
  // Ends the build as it has succeeded, with every file left as it is.
  int done() {
    step_ = Step::DONE;
    return 0;
  }

 private:
  AsmState& s_;
  Step step_ = Step::CHECK_SOURCE;
  bool work_made_ = false;
  bool body_made_ = false;
};

// Copies the source into the work file; false after saying why not.
bool make_work_file(AsmState& s, BuildFiles& files) {
  CopyReport report;
  // The source's text is kept for pass 1, which need not read it again.
  const int64_t size = file_size(s.run.source_path).value_or(0);
  const size_t reserve = size > 0 ? include_reserve(static_cast<size_t>(size)) : 0;
  if (s.work_file.make(s.run.source_path, reserve, report) == ST_FAIL) {
    if (report.write_failed) {
      s.console.write("\nWrite Error!");
    } else {
      s.console.write("\nFile not found/readable!");
      files.work_file_not_begun();
    }
    return false;
  }
  if (report.saw_nul) {
    s.console.print("\nFile >%s< contains a NUL byte!", s.run.source_path.c_str());
    return false;
  }
  note_input(s.files, s.run.source_path);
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
// such a run before that file is written; true after the refusal has been
// printed.
bool refuse_work_file_input(AsmState& s, bool source_only) {
  const std::string* clash = nullptr;
  if (source_only) {
    const std::string* const work_files[] = {&s.work_file.path(), &s.run.body_path};
    for (const std::string* work : work_files) {
      if (!clash && same_file(s.run.source_path, *work)) clash = work;
    }
  } else {
    const std::vector<std::string> body = {s.run.body_path};
    if (output_naming_input(s.files, body)) clash = &s.run.body_path;
  }
  if (clash == nullptr) return false;
  s.console.print("\nOutput file >%s< is also an input of this run!", clash->c_str());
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
  int64_t body = file_size(s.run.body_path).value_or(0);
  int64_t image = body + (s.header.requested ? HEADER_SIZE : 0);
  std::string refusal = checksum_refusal(s, image);
  if (refusal.empty()) return false;
  s.console.print("\n%s", refusal.c_str());
  return true;
}

// The paths the run is about to write: the image and each extra output asked for.
std::vector<std::string> output_paths(const AsmState& s, const Options& options) {
  std::vector<std::string> paths = {s.run.image_path};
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

// What a build writes besides the image, after the image is complete: the
// symbols of the state's tables, or of `symbols` when the front end gave
// them. False after a message.
bool finish_extras(AsmState& s, const Options& options, const Listing& listing,
                   const SymbolList* symbols) {
  const bool ok = guard_memory(s.console, [&] {
                    bool written = !options.checksum || fill_image_checksum(s) != ST_FAIL;
                    if (written && !options.symbols_path.empty()) {
                      written = write_symbol_file(s, options.symbols_path, symbols) != ST_FAIL;
                    }
                    if (written && !options.listing_path.empty()) {
                      written = write_listing(s, listing, options.listing_path) != ST_FAIL;
                    }
                    if (written && !options.depfile_path.empty()) {
                      written = write_depfile(s, options.depfile_path) != ST_FAIL;
                    }
                    return written;
                  }).value_or(false);
  return ok;
}

// The GNU syntax's two passes, up to the body file, the symbols into
// `symbols` when given; false after the messages (the body begun is deleted).
bool run_gnu_passes(AsmState& s, const gnu::GnuOptions& options, SymbolList* symbols) {
  return guard_memory(s.console, [&] {
           return gnu::assemble(s, options, symbols);
         }).value_or(ST_FAIL) != ST_FAIL;
}

int build(AsmState& s, const Options& options, const gnu::GnuOptions* gnu_options) {
  // Another run in this directory would meet this one's temporary files
  // under the same names; the runs wait for each other, by the lock, for the
  // whole build.
  const DirectoryLock lock(".");
  // Declared after the lock, so that a failed build's files are removed
  // while it is held.
  BuildFiles files(s);
  const auto& args = options.arguments;
  s.run.image_path = args.size() == 2 ? args[1] : "rom.v64";
  s.run.body_path = "~1.tmp";
  s.run.source_path = args[0];
  s.run.include_dirs = options.include_dirs;
  s.extended = options.extended;
  s.console.print("\n\nAssembling File: %s", s.run.source_path.c_str());
  s.console.print("\nImage File:      %s", s.run.image_path.c_str());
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
  using Step = BuildFiles::Step;
  if (refuse_work_file_input(s, true)) return files.failed();
  // With the C preprocessor its output, held in memory, is the text of the
  // passes, and no work file is made.
  std::string preprocessed;
  if (options.cpp) {
    files.begin(Step::PREPROCESS);
    progress(s, "\nPreprocess ");
    if (!guard_memory(s.console, [&] {
          return gnu::preprocess(s, options.definitions, preprocessed);
        }).value_or(false)) {
      return files.failed();
    }
    s.console.write("ok!");
  } else {
    files.begin(Step::WORK_FILE);
    if (!guard_memory(s.console, [&] { return make_work_file(s, files); }).value_or(false)) {
      return files.failed();
    }
  }
  s.header.requested = false;
  ListingScope listing(s, !options.listing_path.empty());
  // The GNU syntax keeps its symbols in its own tables, which end with its passes.
  SymbolList gnu_symbols;
  SymbolList* const front_end_symbols = gnu_options != nullptr ? &gnu_symbols : nullptr;

  if (gnu_options != nullptr) {
    gnu::GnuOptions passes_options = *gnu_options;
    if (options.cpp) passes_options.text = &preprocessed;
    files.begin(Step::PASS2);
    progress(s, "\nPass1+2 ");
    SymbolList* const wanted = options.symbols_path.empty() ? nullptr : front_end_symbols;
    if (!run_gnu_passes(s, passes_options, wanted)) return files.failed();
    s.console.write("ok!");
    files.passes_done();
  } else {
    files.begin(Step::PASS1);
    progress(s, "\nPass1 ");
    if (expand_includes(s) == ST_FAIL) return files.failed();
    files.begin(Step::PASS2);
    progress(s, "ok!\nPass2 ");
    PassRecords records;
    if (load_and_run_pass2(s, records) == ST_FAIL) return files.failed();
    progress(s, "ok!");
    files.begin(Step::CHECK_BODY);
    if (refuse_work_file_input(s, false)) return files.failed();
    files.begin(Step::PASS3);
    progress(s, "\nPass3 ");
    if (load_and_run_pass3(s, records) == ST_FAIL) return files.failed();
    s.console.write("ok!");
    files.passes_done();
  }
  files.begin(Step::CHECK_OUTPUTS);
  if (guard_memory(s.console, [&] {
        return refuse_outputs(s, options) || (options.checksum && refuse_checksum(s));
      }).value_or(true)) {
    return files.failed();
  }
  files.begin(Step::IMAGE);
  if (guard_memory(s.console, [&] { return finish_image(s); }).value_or(ST_FAIL) == ST_FAIL) {
    return files.failed();
  }
  files.image_done();
  files.begin(Step::EXTRAS);
  if (!finish_extras(s, options, listing.listing(), front_end_symbols)) return files.failed();
  return files.done();
}

// Reads --origin and every --define in the numbers of the syntax: into the
// GNU options, or into the state for the quillon syntax. With --cpp a
// definition without a value is NAME=1, as cpp's own. False after the
// message for a value that is no number.
bool read_definitions(AsmState& s, const Options& options, bool gnu_syntax,
                      gnu::GnuOptions& gnu_options) {
  const auto value_of = [&](const std::string& text, int64_t& value) {
    if (gnu_syntax) return gnu::parse_number(text, value);
    s.console.hold();
    const size_t mark = s.console.pending_size();
    const std::optional<int32_t> number = evaluate_expression(s, text.c_str());
    s.console.truncate(mark);
    s.console.release();
    // quillon's numbers are 32-bit; $80000000 is an address.
    if (number) value = static_cast<uint32_t>(*number);
    return number.has_value();
  };
  if (!options.origin.empty()) {
    int64_t origin = 0;
    if (!value_of(options.origin, origin) || origin < 0 || origin > 0xFFFFFFFFll) {
      s.console.print("\nBad address >%s< after --origin!\n", options.origin.c_str());
      return false;
    }
    gnu_options.origin = static_cast<uint64_t>(origin);
    if (!gnu_syntax) s.run.start_location = static_cast<int32_t>(static_cast<uint32_t>(origin));
  }
  for (const std::string& definition : options.definitions) {
    const size_t equals = definition.find('=');
    int64_t value = 1;
    const std::string name = definition.substr(0, equals);
    const bool alone = equals == std::string::npos && options.cpp && !name.empty();
    if (!alone && (equals == std::string::npos || equals == 0 ||
                   !value_of(definition.substr(equals + 1), value))) {
      s.console.print("\nBad definition >%s< after --define! It is NAME=VALUE.\n",
                      definition.c_str());
      return false;
    }
    if (gnu_syntax) {
      gnu_options.definitions.emplace_back(name, value);
    } else {
      s.run.definitions.emplace_back(name, definition.substr(equals + 1));
    }
  }
  return true;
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
  if (!options.syntax.empty() && options.syntax != "gnu" && options.syntax != "quillon") {
    s.console.print("\nUnknown syntax >%s<! --syntax takes gnu or quillon.\n",
                    options.syntax.c_str());
    return EXIT_FAILED;
  }
  gnu::GnuOptions gnu_options;
  const bool gnu_syntax = options.syntax == "gnu";
  if (options.cpp && !gnu_syntax) {
    s.console.write("\nOption --cpp needs --syntax gnu: the quillon syntax is not preprocessed!\n");
    return EXIT_FAILED;
  }
  if (!read_definitions(s, options, gnu_syntax, gnu_options)) return EXIT_FAILED;
  return build(s, options, gnu_syntax ? &gnu_options : nullptr);
}

}  // namespace

int run_quillon(AsmState& s, int argc, const char* const* argv) {
  // Each step of the build has its own guard, which ends it as that step
  // fails; this one takes the rest, such as the options.
  return guard_memory(s.console, [&] { return run(s, argc, argv); }).value_or(EXIT_FAILED);
}
