// Running another program by an argument vector: its words reach it
// unchanged, both of its streams are read in full whatever their order and
// size, and its end (status, signal, a program not found) is reported.
#include "common/spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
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

// What a program writes on a pipe whose reader is gone ends it, as it would
// under a shell, even when this process ignores SIGPIPE: `yes` then says
// nothing on its standard error.
TEST(RunProgram, ProgramKeepsTheDefaultActionOfSignalsIgnoredHere) {
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
  ProgramRun run;
  run_program({"sh", "-c", "yes | head -c 3"}, run);
  sigaction(SIGPIPE, &before, nullptr);
  ASSERT_TRUE(run.succeeded()) << run.err;
  EXPECT_EQ(run.out, "y\ny");
  EXPECT_EQ(run.err, "");
}

// Runs `body` in a child process and answers its exit status, so that a
// test may close descriptors or lower limits without touching this one.
template <typename Body>
int in_child(Body body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A process started with its standard streams closed gets pipes of
// descriptors 0 to 2: the program's two streams still reach this side,
// each the right one, and its input is still empty.
TEST(RunProgram, RunsFromAProcessWithoutStandardStreams) {
  const int status = in_child([] {
    close(0);
    close(1);
    close(2);
    ProgramRun run;
    run_program({"sh", "-c", "echo out; echo err >&2; wc -c"}, run);
    if (!run.succeeded()) return 1;
    if (run.out != "out\n0\n") return 2;
    if (run.err != "err\n") return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Without descriptors left for the pipes nothing is started, and the
// error says why. The free descriptors under a lowered limit are taken
// first, and given back after.
TEST(RunProgram, NoDescriptorsForThePipesIsAnErrorNotAStart) {
  rlimit before = {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit few = before;
  few.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
  const int why = errno;
  ProgramRun run;
  run_program({"true"}, run);
  for (const int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_EQ(why, EMFILE);
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.error, EMFILE);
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
