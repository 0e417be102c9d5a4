// What a run writes and prints never depends on the key of its name hashes:
// the same run under other keys gives the same bytes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/pipeline.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : "(none)";
}

struct RunOutput {
  int status;
  std::string console;
  std::string image;
  std::string symbols;
  std::string listing;

  bool operator==(const RunOutput&) const = default;
};

class NameKeyRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillon-key-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    home_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // One run in the directory under a key, its outputs removed after.
  RunOutput run(const std::string& source, NameKey key, bool extended) {
    return run_with(source, key, extended ? std::vector<const char*>{"--extended"} : std::vector<const char*>{},
                    "main.asm");
  }
  RunOutput run_with(const std::string& source, NameKey key, const std::vector<const char*>& options,
                     const char* name) {
    std::ofstream(name, std::ios::binary) << source;
    std::vector<const char*> argv = {"quillon", "--symbols", "main.sym", "--listing", "main.lst"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name);
    argv.push_back("main.z64");
    AsmState s(Console::Mode::Capture, key);
    RunOutput out;
    out.status = run_quillon(s, static_cast<int>(argv.size()), argv.data());
    s.console.flush();
    out.console = s.console.captured();
    out.image = read_all("main.z64");
    out.symbols = read_all("main.sym");
    out.listing = read_all("main.lst");
    for (const char* name : {"main.z64", "main.sym", "main.lst"}) fs::remove(name);
    return out;
  }

  fs::path dir_;
  fs::path home_;
};

// Labels and constants past the default table's rows, references forward
// and back, a name defined twice and one never defined: the image, symbol
// file, listing, messages and status agree under every key, with and
// without the extended language.
TEST_F(NameKeyRun, SameOutputUnderEveryKey) {
  std::string clean;
  for (int i = 0; i < 260; ++i) {
    const std::string n = std::to_string(i);
    clean += "c" + n + " equ " + n + "\n";
    clean += "l" + n + ": .word l" + std::to_string(259 - i) + "+c" + n + "\n";
  }
  const std::string twice = clean + "l7: nop\n";
  const std::string undefined = clean + " .word nowhere\n";
  const NameKey keys[] = {NameKey{}, NameKey{1, 2, 3}, random_name_key(), random_name_key()};
  const std::string* const sources[] = {&clean, &twice, &undefined};
  for (const std::string* source : sources) {
    for (const bool extended : {false, true}) {
      const RunOutput first = run(*source, keys[0], extended);
      if (source == &clean && extended) {
        EXPECT_EQ(first.status, 0) << first.console;
        EXPECT_NE(first.symbols.find("l259"), std::string::npos);
      } else {
        EXPECT_NE(first.status, 0) << first.console;
      }
      for (const NameKey& key : keys) {
        const RunOutput again = run(*source, key, extended);
        EXPECT_TRUE(again == first) << "key " << key.block << "\n" << again.console;
      }
    }
  }
}

// The GNU syntax's symbols likewise: many names, references forward and
// back, a name defined twice and one never defined.
TEST_F(NameKeyRun, SameGnuOutputUnderEveryKey) {
  std::string clean = "\t.set noreorder\n";
  for (int i = 0; i < 260; ++i) {
    const std::string n = std::to_string(i);
    clean += "c" + n + " = " + n + "\n";
    clean += "l" + n + ":\t.word l" + std::to_string(259 - i) + "+c" + n + "\n";
  }
  const std::string twice = clean + "l7:\tnop\n";
  const std::string undefined = clean + "\tlw $t0, nowhere\n";
  const NameKey keys[] = {NameKey{}, NameKey{1, 2, 3}, random_name_key(), random_name_key()};
  const std::vector<const char*> gnu = {"--syntax", "gnu"};
  const std::string* const sources[] = {&clean, &twice, &undefined};
  for (const std::string* source : sources) {
    const RunOutput first = run_with(*source, keys[0], gnu, "main.s");
    if (source == &clean) {
      EXPECT_EQ(first.status, 0) << first.console;
      EXPECT_NE(first.symbols.find("l259"), std::string::npos);
    } else {
      EXPECT_NE(first.status, 0) << first.console;
    }
    for (const NameKey& key : keys) {
      const RunOutput again = run_with(*source, key, gnu, "main.s");
      EXPECT_TRUE(again == first) << "key " << key.block << "\n" << again.console;
    }
  }
}

}  // namespace
