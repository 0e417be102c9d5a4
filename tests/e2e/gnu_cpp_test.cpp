// quillon --syntax gnu --cpp: the machine's C preprocessor before the GNU
// syntax. The same bytes as cpp piped into GNU as, ld (the fixed section
// script) and objcopy; messages that name the files and lines cpp read; a
// cpp that is missing or fails ends the run with nothing left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/gnu_build.h"
#include "e2e/harness.h"

namespace {

using namespace e2e;

bool have_cpp() { return std::system("cpp --version >/dev/null 2>&1") == 0; }

struct Program {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // main.S first
  std::vector<std::string> options = {};   // quillon's, before --cpp
  std::string cpp_options = "";            // the same for cpp
  std::string as_options = "";             // and for GNU as
};

class CppSame : public ::testing::TestWithParam<Program> {};

// cpp piped into GNU as builds the image that quillon --cpp builds.
TEST_P(CppSame, ImageIsGnus) {
  if (!have_cpp() || !gnu_tools_present(true)) GTEST_SKIP() << "no cpp or GNU binutils for MIPS";
  const Program& p = GetParam();
  TempDir dir;
  for (const auto& [name, bytes] : p.files) dir.write(name, bytes);
  const std::string expected =
      gnu_image(dir, "cpp -x assembler-with-cpp " + p.cpp_options + " main.S 2>/dev/null | " +
                         GNU_AS + " " + p.as_options + " -o prog.o 2>/dev/null");
  std::vector<std::string> args = {"--syntax", "gnu"};
  args.insert(args.end(), p.options.begin(), p.options.end());
  args.insert(args.end(), {"--cpp", "main.S", "q.bin"});
  expect_quillon_image(dir, args, expected);
}

const Program PROGRAMS[] = {
    {"include_define_macros_and_if",
     {{"main.S",
       "#include \"regs.h\"\n"
       "#define COUNT 3\n"
       "#define LOAD(reg, value) li reg, (value) << 2\n"
       "#define PAIR(a, b) .word a; .word b\n"
       "\t.set noreorder\n"
       "start:\tLOAD(T0, COUNT + 1)\n"
       "#if COUNT > 2 && defined(WIDE)\n"
       "\tLOAD(T0, 0x12345)\n"
       "#elif COUNT > 2\n"
       "\taddiu T0, T0, COUNT\n"
       "#else\n"
       "\t.error \"not taken\"\n"
       "#endif\n"
       "#ifdef T0\n"
       "\tj start /* a C comment */\n"
       "\tnop // and a line comment\n"
       "#endif\n"
       "\tPAIR(start, COUNT * 2)\n"
       "#undef COUNT\n"
       "#ifndef COUNT\n"
       "\t.byte 7\n"
       "#endif\n"},
      {"regs.h", "#ifndef REGS_H\n#define REGS_H\n#define T0 $8\n#endif\n"}}},
    {"nested_includes_from_include_dirs",
     {{"main.S", "#include <outer.h>\n\t.word OUTER, INNER\n#include \"outer.h\"\n\t.byte 1\n"},
      {"inc/outer.h", "#pragma once\n#include \"inner.h\"\n#define OUTER (INNER + 1)\n\tnop\n"},
      {"inc/inner.h", "#define INNER 0x40\n\t.word INNER\n"}},
     {"--include-dir", "inc"},
     "-I inc"},
    {"definitions_reach_cpp_and_the_assembler",
     {{"main.S",
       "#if FAST && LEVEL == 2\n\t.word LEVEL, FAST\n#endif\n\t.word 9\n"}},
     {"--define", "FAST", "--define", "LEVEL=2"},
     "-DFAST -DLEVEL=2",
     "--defsym FAST=1 --defsym LEVEL=2"},
    // A definition is a macro of cpp and a symbol of the assembler, which
    // the source meets where cpp no longer replaces the name.
    {"definitions_are_symbols_where_cpp_leaves_the_name",
     {{"main.S", "\t.word LEVEL\n#undef LEVEL\n\t.word LEVEL + 1\n#define LEVEL 5\n\t.word LEVEL\n"}},
     {"--define", "LEVEL=0x10"},
     "-DLEVEL=0x10",
     "--defsym LEVEL=0x10"},
};

INSTANTIATE_TEST_SUITE_P(Programs, CppSame, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return info.param.name; });

// The console text of a run of main.S into q.bin up to its preprocessing.
std::string preprocessing(const std::string& source = "main.S", const std::string& image = "q.bin") {
  return heading(source, image) + "\nPreprocess ";
}

// Every message names the file and line that cpp read, in the main source
// after an include and inside included files, nested ones too.
TEST(Cpp, MessagesNameTheOriginalFileAndLine) {
  if (!have_cpp()) GTEST_SKIP() << "no cpp";
  TempDir dir;
  dir.write("main.S",
            "/* a comment\n   over two lines */\n#include \"a.h\"\n#define BAD frob\n"
            "\tnop\n\tBAD $t0\n#include \"lib/b.h\"\n\n\tfrab\n");
  dir.write("a.h", "#define X 1\n\n\t.word X\n\tfroz\n");
  dir.write("lib/b.h", "#include \"c.h\"\n\tfrib\n");
  dir.write("lib/c.h", "\n\tfrub\n");
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "main.S", "q.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, preprocessing() + "ok!\nPass1+2 \n");
  EXPECT_EQ(r.err,
            "main.S: Assembler messages:\n"
            "a.h:4: Error: unrecognized opcode `froz'\n"
            "main.S:6: Error: unrecognized opcode `frob $t0'\n"
            "lib/c.h:2: Error: unrecognized opcode `frub'\n"
            "lib/b.h:2: Error: unrecognized opcode `frib'\n"
            "main.S:9: Error: unrecognized opcode `frab'\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.h", "lib", "main.S"}));
}

// A source whose name begins with '-' is a file to cpp too, and messages
// name it as the command line did.
TEST(Cpp, SourceNamedLikeAnOption) {
  if (!have_cpp()) GTEST_SKIP() << "no cpp";
  TempDir dir;
  dir.write("-x.S", "#include \"h.h\"\n\tfrob\n");
  dir.write("h.h", "\t.word 1\n\tfrab\n");
  RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "-x.S", "q.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err,
            "-x.S: Assembler messages:\n./h.h:2: Error: unrecognized opcode `frab'\n"
            "-x.S:2: Error: unrecognized opcode `frob'\n");
  dir.write("-x.S", "\t.word 0x11223344\n");
  r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "-x.S", "q.bin"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(hex(dir.read("q.bin")), hex(unhex("11223344" "00000000" "00000000" "00000000")));
}

// cpp's own warnings reach standard error, and the run goes on.
TEST(Cpp, WarningsOfCppAreShown) {
  if (!have_cpp()) GTEST_SKIP() << "no cpp";
  TempDir dir;
  dir.write("main.S", "#warning look here\n\t.word 5\n");
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "main.S", "q.bin"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, preprocessing() + "ok!\nPass1+2 ok!");
  EXPECT_NE(r.err.find("main.S:1:2: warning: #warning look here"), std::string::npos) << r.err;
  EXPECT_EQ(hex(dir.read("q.bin")), hex(unhex("00000005" "00000000" "00000000" "00000000")));
}

// A cpp that fails ends the run: exit 255, cpp's message on standard
// error, no image and no temporary file; an image already there is kept.
struct Failing {
  std::string name;
  std::string source;
  std::string message;  // a part of cpp's message
  std::vector<std::string> options = {};
};

class CppFails : public ::testing::TestWithParam<Failing> {};

TEST_P(CppFails, TheRunFails) {
  if (!have_cpp()) GTEST_SKIP() << "no cpp";
  const Failing& f = GetParam();
  TempDir dir;
  if (!f.source.empty()) dir.write("main.S", f.source);
  dir.write("q.bin", "old");
  std::vector<std::string> args = {"--syntax", "gnu", "--cpp"};
  args.insert(args.end(), f.options.begin(), f.options.end());
  args.insert(args.end(), {"main.S", "q.bin"});
  const RunResult r = run_quillon(dir, args);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, preprocessing() +
                       "\nThe C preprocessor >cpp< failed with exit status 1!\nBuild Aborted!\n");
  EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("q.bin"), "old");
  std::vector<std::string> left = {"q.bin"};
  if (!f.source.empty()) left.insert(left.begin(), "main.S");
  EXPECT_EQ(dir.entries(), left);
}

const Failing FAILING[] = {
    {"error_directive", "\tnop\n#error stop here\n", "main.S:2:2: error: #error stop here"},
    {"missing_include", "#include \"gone.h\"\n", "gone.h: No such file or directory"},
    {"unterminated_if", "#if 1\n\tnop\n", "unterminated #if"},
    {"missing_source", "", "main.S: No such file or directory"},
    {"bad_definition_name", "\tnop\n", "macro names must be identifiers", {"--define", "-X=1"}},
};

INSTANTIATE_TEST_SUITE_P(Sources, CppFails, ::testing::ValuesIn(FAILING),
                         [](const auto& info) { return info.param.name; });

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Cpp, MissingCppIsAClearError) {
  TempDir dir;
  TempDir empty_path;
  dir.write("main.S", "\tnop\n");
  const ScopedEnv path("PATH", empty_path.path());
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "main.S", "q.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, preprocessing() + "\nThe C preprocessor >cpp< is not in the PATH!\nBuild Aborted!\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.S"});
}

// A cpp that a signal ends, or that cannot be run, fails the run as well.
TEST(Cpp, CppEndedBySignalOrNotRunnable) {
  TempDir dir;
  TempDir bin;
  dir.write("main.S", "\tnop\n");
  // The PATH holds this cpp alone, which is run even where it cannot be.
  const ScopedEnv path("PATH", bin.path());
  bin.write("cpp", "#!/bin/sh\necho partial\nkill -KILL $$\n");
  ASSERT_EQ(::chmod(bin.at("cpp").c_str(), 0755), 0);
  RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "main.S", "q.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, preprocessing() + "\nThe C preprocessor >cpp< was ended by signal 9!\nBuild Aborted!\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.S"});
  ASSERT_EQ(::chmod(bin.at("cpp").c_str(), 0644), 0);
  r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "main.S", "q.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, preprocessing() +
                       "\nCannot run the C preprocessor >cpp<: Permission denied!\nBuild Aborted!\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.S"});
}

// The files cpp read are inputs of the run: the dependency file names them,
// and no output may be written over one.
TEST(Cpp, FilesCppReadAreInputs) {
  if (!have_cpp()) GTEST_SKIP() << "no cpp";
  TempDir dir;
  dir.write("main.S", "#include \"a.h\"\n#include <b.h>\n#include \"a.h\"\n\t.word A\n");
  dir.write("a.h", "#pragma once\n#define A 1\n");
  dir.write("inc/b.h", "#include \"empty.h\"\n");
  dir.write("inc/empty.h", "");
  RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "--include-dir", "inc",
                                  "--depfile", "q.d", "main.S", "q.bin"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The C library's predefinitions, which cpp reads first, where it has them.
  const std::string text = dir.read("q.d");
  const size_t predef = text.find(" /usr/include/stdc-predef.h");
  std::string rule = text;
  if (predef != std::string::npos) {
    rule.erase(predef, std::string(" /usr/include/stdc-predef.h").size());
    rule.erase(rule.find("/usr/include/stdc-predef.h:\n"),
               std::string("/usr/include/stdc-predef.h:\n").size());
  }
  EXPECT_EQ(rule, "q.bin: main.S a.h inc/b.h inc/empty.h\nmain.S:\na.h:\ninc/b.h:\ninc/empty.h:\n");

  for (const char* input : {"inc/empty.h", "a.h"}) {
    r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "--include-dir", "inc", "main.S", input});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, heading("main.S", input) + "\nPreprocess ok!\nPass1+2 ok!\nOutput file >" +
                         input + "< is also an input of this run!\nBuild Aborted!\n");
  }
  EXPECT_EQ(dir.read("inc/empty.h"), "");
  EXPECT_EQ(dir.read("a.h"), "#pragma once\n#define A 1\n");
  EXPECT_FALSE(dir.exists("~1.tmp"));
}

// cpp's output is held in memory: no work file is made, so a file of the
// work file's name is not the run's and stays as it was.
TEST(Cpp, NoWorkFileIsMade) {
  if (!have_cpp()) GTEST_SKIP() << "no cpp";
  TempDir dir;
  dir.write("main.S", "\t.word 1\n");
  dir.write("~0.tmp", "not the run's");
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "main.S", "q.bin"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("~0.tmp"), "not the run's");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"main.S", "q.bin", "~0.tmp"}));
}

TEST(Cpp, OptionNeedsTheGnuSyntaxAndDefinitionsAloneNeedCpp) {
  TempDir dir;
  dir.write("main.asm", " nop\n");
  RunResult r = run_quillon(dir, {"--cpp", "main.asm"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner() + "\nOption --cpp needs --syntax gnu: the quillon syntax is not "
                              "preprocessed!\n");
  r = run_quillon(dir, {"--syntax", "quillon", "--cpp", "--define", "X", "main.asm"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner() + "\nOption --cpp needs --syntax gnu: the quillon syntax is not "
                              "preprocessed!\n");
  // Without --cpp a definition still needs its value.
  r = run_quillon(dir, {"--syntax", "gnu", "--define", "X", "main.asm"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner() + "\nBad definition >X< after --define! It is NAME=VALUE.\n");
  r = run_quillon(dir, {"--syntax", "gnu", "--cpp", "--define", "=1", "main.asm"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner() + "\nBad definition >=1< after --define! It is NAME=VALUE.\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"});
}

}  // namespace
