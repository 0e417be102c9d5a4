// The program entry: one state, one run.
#include <memory>

#include "driver/pipeline.h"

int main(int argc, char** argv) {
  auto state = std::make_unique<AsmState>();
  int status = run_quillon(*state, argc, argv);
  state->console.flush();
  return status;
}
