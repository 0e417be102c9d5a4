// Runs pass 1 alone on the work file "~0.tmp" of the current directory and
// prints how long it took, in seconds, and the size of the text it left.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "common/asm_state.h"
#include "source/includes.h"

int main() {
  AsmState s{Console::Mode::Capture};
  s.run.source_path = "main.asm";
  auto start = std::chrono::steady_clock::now();
  Status status = expand_includes(s);
  auto end = std::chrono::steady_clock::now();
  Console report;
  if (status == ST_FAIL) {
    report.print("pass 1 failed:%s\n", s.console.captured().c_str());
    return 1;
  }
  report.print("%.6f %lld\n", std::chrono::duration<double>(end - start).count(),
               static_cast<long long>(std::filesystem::file_size(s.work_file.path())));
  return 0;
}
