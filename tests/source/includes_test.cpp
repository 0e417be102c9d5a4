// Include expansion: the rewritten work file, the numbering of the markers,
// the console text and what is left after a failure. Every case is also
// checked against a plain model that rescans and rebuilds the whole text for
// each directive, since the single sweep must leave exactly what such reruns
// would.
#include "support/file_size_limit.h"
#include "source/includes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "common/files.h"
#include "source/classify.h"
#include "source/scanner.h"

namespace {

namespace fs = std::filesystem;

// Include files by name; a name ending in "/" is made as a directory.
using Includes = std::map<std::string, std::string>;

constexpr const char* WORK = "~0.tmp";

// What the model and the real sweep are compared on.
struct Outcome {
  bool failed = false;
  std::string out;   // console text
  std::string work;  // the work file afterwards
};

// One rerun of the model: scans the whole text from its start and expands
// the first directive it meets. ST_DONE after an expansion, ST_OK at the end of the
// text, ST_FAIL after a failure. Text before `scanned` was scanned by the
// run before, so what the equ test prints there is taken back. `marks` are
// the offsets of the markers spliced in so far.
Status model_run(AsmState& s, std::string& work, size_t& scanned, std::vector<uint64_t>& marks,
              const Includes& files) {
  const std::string text = work;
  set_cursor(s, text.c_str());
  s.scan.text_origin = reinterpret_cast<uintptr_t>(text.c_str());
  s.scan.spliced_markers = marks;
  s.scan.line_number = 1;
  s.scan.include_index = 0;
  for (;;) {
    const char* p0 = get_cursor(s);
    size_t printed = s.console.captured().size();
    Token token = next_token(s, s.scan.token);
    if (token == TK_FAIL) return ST_FAIL;
    if (token == TK_EOF) return ST_OK;
    if (token != TK_WORD) continue;
    const size_t word =
        static_cast<size_t>(s.scan.cursor - text.c_str()) - std::strlen(s.scan.token);
    StatementKind kind = classify_statement(s, s.scan.token);
    size_t cut = static_cast<size_t>(p0 - text.c_str());
    if (cut < scanned) s.console.truncate(printed);
    if (kind != SK_INCLUDE) continue;
    if (next_token(s, s.scan.token) != TK_STRING) return ST_FAIL;
    if (s.scan.next_include_marker > MARK_INCLUDE_LAST) {
      print_location_prefix(s);
      s.console.print("Error in line %ld : Too many include files!",
                      static_cast<long>(s.scan.line_number));
      return ST_FAIL;
    }
    s.console.print("\nInclude File: %s", s.scan.token);
    auto file = files.find(s.scan.token);
    if (file == files.end()) {
      s.console.print("\nCould not open include file >%s<!", s.scan.token);
      return ST_FAIL;
    }
    if (file->second.find('\0') != std::string::npos) {
      s.console.print("\nFile >%s< contains a NUL byte!", s.scan.token);
      return ST_FAIL;
    }
    // The markers in front of the directive stay; a last line is ended.
    for (uint64_t mark : marks) {
      if (mark >= cut && mark < word) cut = mark + 1;
    }
    std::string body = file->second;
    if (!body.empty() && body.back() != '\n') body += '\n';
    s.scan.include_origins[s.scan.next_include_marker - MARK_INCLUDE_BASE] = {s.scan.include_index,
                                                                              s.scan.line_number};
    const size_t rest = static_cast<size_t>(s.scan.cursor - text.c_str());
    work = text.substr(0, cut) + static_cast<char>(s.scan.next_include_marker & 0xFF) + body +
           static_cast<char>(MARK_RETURN) + std::string(s.scan.cursor);
    const uint64_t grown = body.size() + 2;
    for (uint64_t& mark : marks) {
      if (mark >= rest) mark = mark + grown + cut - rest;
    }
    marks.push_back(cut);
    marks.push_back(cut + 1 + body.size());
    std::sort(marks.begin(), marks.end());
    ++s.scan.next_include_marker;
    scanned = cut;
    return ST_DONE;
  }
}

// The whole expansion by reruns, over texts held in memory.
Outcome model_expand(const std::string& source, const Includes& files) {
  AsmState s{Console::Mode::Capture};
  s.run.source_path = "test.asm";
  s.scan.next_include_marker = MARK_INCLUDE_BASE;
  s.scan.at_eof = false;
  Outcome outcome;
  outcome.work = source;
  size_t scanned = 0;
  std::vector<uint64_t> marks;
  Status result;
  while ((result = model_run(s, outcome.work, scanned, marks, files)) == ST_DONE) {
  }
  outcome.failed = result == ST_FAIL;
  outcome.out = s.console.captured();
  return outcome;
}

// Binary mode keeps carriage returns and marker bytes as they are. A file that cannot be opened
// reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs each test inside a fresh directory of its own, as the assembler runs
// in its current directory.
class IncludesTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterized tests contain a slash, which would otherwise split the directory name
    // into two levels.
    std::replace(test.begin(), test.end(), '/', '_');
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("quillon-includes-" + std::to_string(::getpid()) + "-" + test);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before removing it, so that the next test's SetUp finds a current
    // directory that exists.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  static void lay_out(const Includes& files) {
    for (const auto& [name, bytes] : files) {
      if (name.back() == '/') {
        fs::create_directory(name.substr(0, name.size() - 1));
      } else {
        write_file(name, bytes);
      }
    }
  }

  // Expands the source as the work file with the real sweep.
  static Outcome sweep_expand(const std::string& source) {
    write_file(WORK, source);
    AsmState s{Console::Mode::Capture};
    s.run.source_path = "test.asm";
    Outcome outcome;
    outcome.failed = expand_includes(s) == ST_FAIL;
    // A failed sweep leaves its text in the work file; a sweep that ends
    // holds it, and the work file holds it once filled.
    if (!outcome.failed) {
      EXPECT_TRUE(s.work_file.fill_for_reading(s, WORK));
      EXPECT_EQ(s.work_file.load(s), ST_DONE);
      EXPECT_EQ(testing::PrintToString(std::string(s.work_file.text().view())),
                testing::PrintToString(read_file(WORK)));
    }
    outcome.out = s.console.captured();
    outcome.work = read_file(WORK);
    return outcome;
  }

  // The model's view of the files: directories are not files.
  static Includes model_files(const Includes& files) {
    // Without its directory entries, the model finds no file under such a name and prints the same
    // "Could not open" message that the sweep must give.
    Includes plain;
    for (const auto& [name, bytes] : files) {
      if (name.back() != '/') plain[name] = bytes;
    }
    return plain;
  }

  // Runs both and checks that they agree; returns the sweep's outcome.
  static Outcome expand_both(const std::string& source, const Includes& files) {
    Outcome want = model_expand(source, model_files(files));
    Outcome got = sweep_expand(source);
    EXPECT_EQ(got.failed, want.failed);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(testing::PrintToString(got.work), testing::PrintToString(want.work));
    return got;
  }

  fs::path home_;
  fs::path dir_;
};

// Ten lines whose tenth holds a directive, then two more lines.
const std::string TEN_LINES =
    "; 1\n; 2\n; 3\n; 4\n; 5\n; 6\n; 7\n; 8\n; 9\n  .include \"two.inc\" ; ten\n; 11\n";

// One source text with its include files and the exact result. The name also becomes the test's
// name, so it must stay unique once its punctuation is replaced by underscores.
struct ExpandCase {
  const char* name;
  std::string source;
  Includes files;
  bool failed;
  std::string out;
  std::optional<std::string> work;  // nullopt: the source, unchanged
};

const std::vector<ExpandCase>& expand_cases() {
  static const std::vector<ExpandCase> cases = {
      {"no include leaves the text as it is", "nop\n; .include \"a.inc\"\n.byte \".include\"\n",
       {}, false, "", std::nullopt},
      {"two-line file on line ten", TEN_LINES + "; 12\n", {{"two.inc", "one\ntwo\n"}}, false,
       "\nInclude File: two.inc",
       "; 1\n; 2\n; 3\n; 4\n; 5\n; 6\n; 7\n; 8\n; 9\n\xC8one\ntwo\n\x01 ; ten\n; 11\n; 12\n"},
      {"error on the second line of an include", TEN_LINES, {{"two.inc", "one\n\"two\n"}}, true,
       "\nInclude File: two.inc\n1.Include-File: Newline in constant in line 2!",
       "; 1\n; 2\n; 3\n; 4\n; 5\n; 6\n; 7\n; 8\n; 9\n\xC8one\n\"two\n\x01 ; ten\n; 11\n"},
      {"error on line twelve counts on from the directive's line", TEN_LINES + "\"twelve\n",
       {{"two.inc", "one\ntwo\n"}}, true,
       "\nInclude File: two.inc\ntest.asm: Newline in constant in line 12!",
       "; 1\n; 2\n; 3\n; 4\n; 5\n; 6\n; 7\n; 8\n; 9\n\xC8one\ntwo\n\x01 ; ten\n; 11\n\"twelve\n"},
      {"label keeps its place in front of the marker", "start: .include \"a.inc\"\nnop\n",
       {{"a.inc", ".word start\n"}}, false, "\nInclude File: a.inc",
       "start:\xC8.word start\n\x01\nnop\n"},
      {"after a directive keyword", ".byte .include \"a.inc\"\n", {{"a.inc", "1\n"}}, false,
       "\nInclude File: a.inc", ".byte\xC8" "1\n\x01\n"},
      {"nested include is numbered before a later one",
       ".include \"outer.inc\"\n.include \"third.inc\"\n",
       {{"outer.inc", "a\n.include \"inner.inc\"\nb\n"},
        {"inner.inc", "i\n"},
        {"third.inc", "t\n"}},
       false, "\nInclude File: outer.inc\nInclude File: inner.inc\nInclude File: third.inc",
       "\xC8" "a\n\xC9i\n\x01\nb\n\x01\n\xCAt\n\x01\n"},
      {"last line without line feed is ended in its file", ".include \"a.inc\" nop\n",
       {{"a.inc", "nop"}}, false, "\nInclude File: a.inc", "\xC8nop\n\x01 nop\n"},
      {"two directives on one line keep the return marker between them",
       ".include \"a.inc\" .include \"b.inc\"\n", {{"a.inc", "nop"}, {"b.inc", "y\n"}}, false,
       "\nInclude File: a.inc\nInclude File: b.inc", "\xC8nop\n\x01\xC9y\n\x01\n"},
      {"comment at the end of a file ends in its file",
       ".include \"a.inc\" .include \"b.inc\"\nnext\n", {{"a.inc", "nop ; note"}, {"b.inc", "y"}},
       false, "\nInclude File: a.inc\nInclude File: b.inc",
       "\xC8nop ; note\n\x01\xC9y\n\x01\nnext\n"},
      {"unterminated string at the end of a file fails in its file",
       ".include \"a.inc\" cd\n", {{"a.inc", "nop\n.byte \"ab"}}, true,
       "\nInclude File: a.inc\n1.Include-File: Newline in constant in line 2!",
       "\xC8nop\n.byte \"ab\n\x01 cd\n"},
      {"equ test swallows the directive word", "foo .include \"a.inc\"\n", {{"a.inc", "x\n"}},
       false, "", std::nullopt},
      {"equ test ends at the line end, the next line's directive counts",
       "foo\n.include \"a.inc\"\n", {{"a.inc", "x\n"}}, false, "\nInclude File: a.inc",
       "foo\n\xC8x\n\x01\n"},
      {"equ test diagnostics print once", "foo \"abc\n.include \"a.inc\"\nbar \"x\n",
       {{"a.inc", "i\n"}}, false,
       "\ntest.asm: Newline in constant in line 1!\nInclude File: a.inc"
       "\ntest.asm: Newline in constant in line 3!",
       "foo \"abc\n\xC8i\n\x01\nbar \"x\n"},
      {"directive right after a string", "\"s\".include \"a.inc\"\n", {{"a.inc", "x\n"}}, false,
       "\nInclude File: a.inc", "\"s\"\xC8x\n\x01\n"},
      {"empty include file", "a\n.include \"e.inc\"\nb\n", {{"e.inc", ""}}, false,
       "\nInclude File: e.inc", "a\n\xC8\x01\nb\n"},
      {"carriage returns are kept", ".include \"a.inc\"\r\nb\r\n", {{"a.inc", "x\r\n"}}, false,
       "\nInclude File: a.inc", "\xC8x\r\n\x01\r\nb\r\n"},
      {"rest of the line right after the name", ".include \"a.inc\"nop\n", {{"a.inc", "x\n"}},
       false, "\nInclude File: a.inc", "\xC8x\n\x01nop\n"},
      {"bare word operand fails without a message", "nop\n.include a.inc\n", {{"a.inc", "x\n"}},
       true, "", std::nullopt},
      {"directive at the end of the text fails without a message", "nop .include", {}, true, "",
       std::nullopt},
      {"missing file", "nop\n.include \"gone.inc\"\n", {}, true,
       "\nInclude File: gone.inc\nCould not open include file >gone.inc<!", std::nullopt},
      {"directory is not an include file", ".include \"sub\"\n", {{"sub/", ""}}, true,
       "\nInclude File: sub\nCould not open include file >sub<!", std::nullopt},
      {"NUL byte in an include file", ".include \"nul.inc\"\n",
       {{"nul.inc", std::string("a\0b\n", 4)}}, true,
       "\nInclude File: nul.inc\nFile >nul.inc< contains a NUL byte!", std::nullopt},
      {"failure after an expansion leaves that expansion",
       ".include \"a.inc\"\n.include \"gone.inc\"\ntail\n", {{"a.inc", "x\n"}}, true,
       "\nInclude File: a.inc\nInclude File: gone.inc\nCould not open include file >gone.inc<!",
       "\xC8x\n\x01\n.include \"gone.inc\"\ntail\n"},
      {"failure inside an include leaves the work file with it",
       ".include \"a.inc\"\ntail\n", {{"a.inc", "x\n.include \"gone.inc\"\n"}}, true,
       "\nInclude File: a.inc\nInclude File: gone.inc\nCould not open include file >gone.inc<!",
       "\xC8x\n.include \"gone.inc\"\n\x01\ntail\n"},
  };
  return cases;
}

// googletest finds this overload by its name and prints the case's name in place of its raw bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added.
class Expand : public IncludesTest, public testing::WithParamInterface<ExpandCase> {};

TEST_P(Expand, RewritesTheWorkFile) {
  const ExpandCase& c = GetParam();
  lay_out(c.files);
  Outcome got = expand_both(c.source, c.files);
  // The literal expectations are checked besides the model, so an error that model and sweep share
  // still fails.
  EXPECT_EQ(got.failed, c.failed);
  EXPECT_EQ(got.out, c.out);
  EXPECT_EQ(testing::PrintToString(got.work), testing::PrintToString(c.work.value_or(c.source)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Expand, testing::ValuesIn(expand_cases()),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name)) {
                             // googletest accepts only letters, digits and underscores here. The
                             // cast matters because isalnum is undefined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

TEST_F(IncludesTest, SetsThePassState) {
  write_file(WORK, "nop\n");
  AsmState s{Console::Mode::Capture};
  s.out.big_endian = false;
  s.scan.next_include_marker = 230;
  EXPECT_EQ(expand_includes(s), ST_OK);
  EXPECT_TRUE(s.out.big_endian);
  EXPECT_EQ(s.scan.next_include_marker, MARK_INCLUDE_BASE);
}

TEST_F(IncludesTest, FiftySixExpansionsFitAndTheNextFails) {
  lay_out({{"e.inc", "x\n"}});
  std::string lines;
  for (int i = 0; i < 56; ++i) lines += ".include \"e.inc\"\n";
  std::string all56;
  for (int i = 0; i < 56; ++i) all56 += std::string(1, static_cast<char>(200 + i)) + "x\n\x01\n";

  Outcome fits = expand_both(lines, {{"e.inc", "x\n"}});
  EXPECT_FALSE(fits.failed);
  EXPECT_EQ(testing::PrintToString(fits.work), testing::PrintToString(all56));

  Outcome over = expand_both(lines + ".include \"e.inc\"\n", {{"e.inc", "x\n"}});
  EXPECT_TRUE(over.failed);
  std::string listed;
  for (int i = 0; i < 56; ++i) listed += "\nInclude File: e.inc";
  EXPECT_EQ(over.out, listed + "\ntest.asm: Error in line 57 : Too many include files!");
  EXPECT_EQ(testing::PrintToString(over.work),
            testing::PrintToString(all56 + ".include \"e.inc\"\n"));
}

TEST_F(IncludesTest, SelfIncludingFileStopsAtTheLimit) {
  Includes files = {{"self.inc", "x\n.include \"self.inc\"\n"}};
  lay_out(files);
  Outcome got = expand_both(".include \"self.inc\"\n", files);
  EXPECT_TRUE(got.failed);
  EXPECT_TRUE(got.out.ends_with("\nInclude File: self.inc\n56.Include-File: Error in line 2 : "
                                "Too many include files!"));
  std::string work;
  for (int i = 0; i < 56; ++i) work += std::string(1, static_cast<char>(200 + i)) + "x\n";
  work += ".include \"self.inc\"\n";
  // All return markers gather at the end, each followed by the line feed that ended its own
  // directive's line.
  for (int i = 0; i < 56; ++i) work += "\x01\n";
  EXPECT_EQ(testing::PrintToString(got.work), testing::PrintToString(work));
}

TEST_F(IncludesTest, WorkFileIsNotRewrittenWithoutExpansion) {
  lay_out({{"a.inc", "x\n"}});
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const char* source : {"nop\nfoo .include \"a.inc\"\n", ".include \"gone.inc\"\n",
                             "\"unterminated\n.include \"a.inc\"\n"}) {
    SCOPED_TRACE(source);
    write_file(WORK, source);
    fs::last_write_time(WORK, old_time);
    AsmState s{Console::Mode::Capture};
    expand_includes(s);
    EXPECT_EQ(fs::last_write_time(WORK), old_time);
    EXPECT_EQ(read_file(WORK), source);
  }
}

TEST_F(IncludesTest, UnreadableWorkFileFails) {
  // The fresh directory holds no work file, so the very first read fails.
  AsmState s{Console::Mode::Capture};
  EXPECT_EQ(expand_includes(s), ST_FAIL);
  EXPECT_EQ(s.console.captured(), "\nFile >~0.tmp< not found!\n");
}

TEST_F(IncludesTest, FailedWriteOfTheWorkFileIsReported) {
  lay_out({{"big.inc", std::string(200000, 'x') + "\n"}});
  for (const char* source : {".include \"big.inc\"\n", ".include \"big.inc\"\n.include \"gone\"\n"}) {
    SCOPED_TRACE(source);
    write_file(WORK, source);
    AsmState s{Console::Mode::Capture};
    Status status;
    {
      FileSizeLimit limit(4096);
      status = expand_includes(s);
    }
    EXPECT_EQ(status, ST_FAIL);
    const std::string& out = s.console.captured();
    EXPECT_TRUE(out.starts_with("\nInclude File: big.inc")) << out;
    EXPECT_TRUE(out.ends_with("\nWrite Error!")) << out;
    EXPECT_EQ(out.find("\nWrite Error!"), out.rfind("\nWrite Error!")) << out;
  }
}

// Included files for the generated texts: nested, joined to the directive's
// line, ending in a comment or a string, large, self-including, missing.
const Includes FRAGMENT_FILES = {
    {"a.inc", "nop\n"},
    {"b.inc", "b1\n.include \"a.inc\" b2\n"},
    {"noeol.inc", "x"},
    {"comment.inc", "y ; c"},
    {"string.inc", ".byte \"s"},
    {"equ.inc", "foo"},
    {"empty.inc", ""},
    {"self.inc", "s\n.include \"self.inc\"\n"},
    {"big.inc", std::string(3000, 'n') + "\n.include \"b.inc\"\n" + std::string(5000, 'm')},
    {"dir/", ""},
};

const std::vector<std::string> FRAGMENTS = {
    "nop", "lab:", "foo", "equ", "3", ".byte", ".word", "\"str\"", "\"", "\"open", "; c",
    "; .include \"a.inc\"", ".include", "\"a.inc\"", ".include \"a.inc\"", ".include \"b.inc\"",
    ".include \"noeol.inc\"", ".include \"comment.inc\"", ".include \"string.inc\"",
    ".include \"equ.inc\"", ".include \"empty.inc\"", ".include \"big.inc\"",
    ".include \"gone.inc\"", ".include \"dir\"", ".include bare", "\n", "\r\n", ",", "\x01",
    "\xC9", std::string(300, 'w'),
};

TEST_F(IncludesTest, AgreesWithRerunsOnGeneratedTexts) {
  lay_out(FRAGMENT_FILES);
  std::mt19937 random(20240613);
  const char* joints[] = {" ", "", "\n", "\t"};
  for (int n = 0; n < 400; ++n) {
    std::string source;
    int count = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      source += FRAGMENTS[random() % FRAGMENTS.size()];
      source += joints[random() % 4];
    }
    if (random() % 8 == 0) source += std::string(200, 'p') + "\n";
    SCOPED_TRACE(testing::PrintToString(source));
    expand_both(source, FRAGMENT_FILES);
    if (HasFailure()) break;
  }
}

}  // namespace
