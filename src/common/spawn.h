// Runs another program by an argument vector, never through a shell, and
// collects what it writes to its standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  // The program was started; else `error` holds the errno of the attempt
  // (ENOENT for a program the PATH does not hold).
  bool started = false;
  int error = 0;
  // Its end: the exit status, or the signal that ended it (0 when none).
  int exit_status = -1;
  int signal = 0;
  std::string out;  // its standard output, byte for byte
  std::string err;  // its standard error
  bool succeeded() const { return started && signal == 0 && exit_status == 0; }
};

// Starts words[0], looked up in the PATH when it holds no slash, with
// `words` as its argument vector and /dev/null as its standard input;
// reads both of its output streams through pipes into `run` until it ends,
// and waits for it. `run.error` is set also when reading or waiting fails
// after the start (the program is then ended). Throws std::bad_alloc when
// the output does not fit in memory, after ending and waiting for the
// program.
void run_program(const std::vector<std::string>& words, ProgramRun& run);
