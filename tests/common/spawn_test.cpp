// Running another program by an argument vector: its words reach it
// unchanged, both of its streams are read in full whatever their order and
// size, and its end (status, signal, a program not found) is reported.
#include "common/spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

namespace {

TEST(RunProgram, WordsReachTheProgramAsTheyAre) {
  ProgramRun run;
  // No shell reads them: the blanks, the quote, the ';' and the '$' stay.
  run_program({"printf", "[%s][%s]", "a b;'c", "$HOME *"}, run);
  ASSERT_TRUE(run.succeeded()) << run.err;
  EXPECT_EQ(run.out, "[a b;'c][$HOME *]");
  EXPECT_EQ(run.err, "");
}

// A program that fills one pipe while this side waits on the other would
// never end: stderr is written first and past a pipe's buffer, then stdout.
TEST(RunProgram, BothStreamsAreReadInFull) {
  ProgramRun run;
  run_program({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 200000 /dev/zero"},
              run);
  ASSERT_TRUE(run.succeeded());
  EXPECT_EQ(run.err, std::string(300000, 'e'));
  EXPECT_EQ(run.out, std::string(200000, '\0'));
}

TEST(RunProgram, StandardInputIsEmpty) {
  ProgramRun run;
  run_program({"wc", "-c"}, run);
  ASSERT_TRUE(run.succeeded());
  EXPECT_EQ(run.out, "0\n");
}

struct EndCase {
  const char* name;
  std::vector<std::string> words;
  bool started;
  int error;
  int exit_status;
  int signal;
};

class RunProgramEnds : public testing::TestWithParam<EndCase> {};

TEST_P(RunProgramEnds, AreReported) {
  const EndCase& c = GetParam();
  ProgramRun run;
  run_program(c.words, run);
  EXPECT_EQ(run.started, c.started);
  EXPECT_EQ(run.error, c.error);
  EXPECT_EQ(run.exit_status, c.exit_status);
  EXPECT_EQ(run.signal, c.signal);
  EXPECT_EQ(run.succeeded(), c.started && c.exit_status == 0 && c.signal == 0);
}

const EndCase ENDS[] = {
    {"exit_zero", {"true"}, true, 0, 0, 0},
    {"exit_status", {"sh", "-c", "exit 3"}, true, 0, 3, 0},
    {"signal", {"sh", "-c", "kill -TERM $$"}, true, 0, -1, SIGTERM},
    {"path_with_slash", {"/bin/sh", "-c", "exit 0"}, true, 0, 0, 0},
    {"not_in_path", {"quillon-no-such-program"}, false, ENOENT, -1, 0},
    {"missing_path", {"/nonexistent/cpp"}, false, ENOENT, -1, 0},
    {"no_words", {}, false, EINVAL, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunProgramEnds, testing::ValuesIn(ENDS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
