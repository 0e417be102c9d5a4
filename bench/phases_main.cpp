// Runs the steps of one build in the current directory, each timed, and
// prints the median of every step over repeated builds, in milliseconds:
//
//   quillon_bench_phases SOURCE [RUNS]
//
// The steps are those of a run of quillon: the copy into the work file,
// pass 1, pass 2, pass 3 and the image. Console text is captured, not shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/asm_state.h"
#include "common/files.h"
#include "driver/passes.h"
#include "output/header.h"
#include "source/includes.h"

namespace {

constexpr int STEPS = 5;
constexpr const char* STEP_NAMES[STEPS] = {"copy", "pass 1", "pass 2", "pass 3", "image"};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One build; false when a step fails.
bool build(const char* source, double (&ms)[STEPS]) {
  AsmState s{Console::Mode::Capture};
  s.run.source_path = source;
  s.run.image_path = "phases.v64";
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto lap = [&last](double& into) {
    const auto now = Clock::now();
    into = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
  };
  const int64_t size = file_size(s.run.source_path).value_or(0);
  CopyReport report;
  bool ok =
      s.work_file.make(s.run.source_path, include_reserve(size > 0 ? static_cast<size_t>(size) : 0),
                       report) != ST_FAIL;
  lap(ms[0]);
  ok = ok && expand_includes(s) != ST_FAIL;
  lap(ms[1]);
  PassRecords records;
  ok = ok && load_and_run_pass2(s, records) != ST_FAIL;
  lap(ms[2]);
  ok = ok && load_and_run_pass3(s, records) != ST_FAIL;
  lap(ms[3]);
  delete_file(s.work_file.path());
  ok = ok && finish_image(s) != ST_FAIL;
  delete_file(s.run.body_path);
  lap(ms[4]);
  if (!ok) std::fprintf(stderr, "build failed:%s\n", s.console.captured().c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillon_bench_phases SOURCE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  std::vector<double> times[STEPS];
  std::vector<double> totals;
  for (int run = 0; run < runs; ++run) {
    double ms[STEPS] = {};
    if (!build(argv[1], ms)) return 1;
    double total = 0;
    for (int i = 0; i < STEPS; ++i) {
      times[i].push_back(ms[i]);
      total += ms[i];
    }
    totals.push_back(total);
  }
  for (int i = 0; i < STEPS; ++i) std::printf("%-7s %8.1f ms\n", STEP_NAMES[i], median(times[i]));
  std::printf("%-7s %8.1f ms (median of %d builds)\n", "total", median(totals), runs);
  return 0;
}
