// Sources that are also files the run writes: the body file, which pass 3
// empties, and the image, which the finishing step writes. The source is
// read in full before either happens, so the run assembles it.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using e2e::Case;

namespace {

std::vector<Case> aliased_cases() {
  return {
      // ".include" in the text makes pass 1 keep it in memory apart from
      // the work file; it must not rest on the source's own bytes when
      // pass 3 empties that file.
      {.name = "source that is the body file, naming include in a comment",
       .files = {{"~1.tmp", "; no .include here\nnop\n.word 1\n"}},
       .out = e2e::clean_run("~1.tmp"),
       .status = 0,
       .image = "00 00 00 00 00 00 00 01",
       .args = {"~1.tmp"}},
      {.name = "source that is the image, naming include in a comment",
       .files = {{"main.asm", "; no .include here\n.byte 1,2,3,4\n"}},
       .out = e2e::clean_run("main.asm", "main.asm"),
       .status = 0,
       .image = "01 02 03 04",
       .args = {"main.asm", "main.asm"},
       .image_name = "main.asm"},
  };
}

class Aliased : public testing::TestWithParam<Case> {};

TEST_P(Aliased, Runs) { e2e::check_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Aliased, testing::ValuesIn(aliased_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

}  // namespace
