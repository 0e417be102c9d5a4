#include "support/listing_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/asm_state.h"
#include "support/test_support.h"

std::string listing_text(const Listing& listing, const std::string& main_name,
                         const std::vector<uint64_t>* markers) {
  static int count = 0;
  const std::string path = testing::TempDir() + "listing_text_" + std::to_string(::getpid()) +
                           "_" + std::to_string(count++);
  AsmState s(Console::Mode::Capture);
  s.run.source_path = main_name;
  if (markers != nullptr) {
    s.scan.spliced_markers = *markers;
  } else {
    mark_spliced(s, listing.text);
  }
  std::string text;
  if (write_listing(s, listing, path) != ST_FAIL) {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    ADD_FAILURE() << "the listing could not be written: " << s.console.captured();
  }
  std::remove(path.c_str());
  return text;
}
