#include "e2e/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quillon-e2e-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Entries made unreadable or unwritable by a test must still go.
  for (auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::at(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
  const fs::path path = at(name);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(at(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempDir::exists(std::string_view name) const {
  struct stat info;
  return ::lstat(at(name).c_str(), &info) == 0;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

namespace {

// Runs quillon in dir, its files limited to file_size_limit bytes when that
// is not negative.
RunResult run_child(const TempDir& dir, const std::vector<std::string>& args,
                    int time_limit_seconds, long file_size_limit) {
  // The captured streams live outside the directory, so they never count
  // as files the run left behind.
  TempDir capture;
  std::string out_path = capture.at("stdout");
  std::string err_path = capture.at("stderr");
  pid_t child = ::fork();
  if (child == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (file_size_limit >= 0) {
      // quillon itself must take a write beyond the limit for a failed one,
      // so the signal keeps its default action, which would end the run.
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit = {static_cast<rlim_t>(file_size_limit),
                            static_cast<rlim_t>(file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    std::vector<char*> argv;
    std::string program = QUILLON_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
  int wstatus = 0;
  for (;;) {
    pid_t done = ::waitpid(child, &wstatus, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &wstatus, 0);
      result.status = -2;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (result.status != -2) {
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

}  // namespace

RunResult run_quillon(const TempDir& dir, const std::vector<std::string>& args,
                      int time_limit_seconds) {
  return run_child(dir, args, time_limit_seconds, -1);
}

RunResult run_quillon_limited(const TempDir& dir, const std::vector<std::string>& args,
                              long bytes, int time_limit_seconds) {
  return run_child(dir, args, time_limit_seconds, bytes);
}

std::string banner() { return "\nquillon MIPS r4xxx Assembler v.991 by Tolvan/BRACKWATER"; }

std::string heading(std::string_view source, std::string_view image) {
  return banner() + "\n\nAssembling File: " + std::string(source) +
         "\nImage File:      " + std::string(image);
}

std::string clean_run(std::string_view source, std::string_view image) {
  return heading(source, image) + "\nPass1 ok!\nPass2 ok!\nPass3 ok!";
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::string unhex(std::string_view text) {
  std::string bytes;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0'
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                     : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return bytes;
}

std::string header_hex(const std::string& name, const std::string& ids, bool exchanged) {
  std::string h = unhex(
      "80 37 12 40 00 00 00 0F 80 00 04 00 00 00 14 43"
      "FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00");
  std::string field = name;
  field.resize(20, '\0');
  h += field + std::string(7, '\0') + ids + std::string(1, '\0');
  if (exchanged) {
    for (size_t i = 0; i + 1 < h.size(); i += 2) std::swap(h[i], h[i + 1]);
  }
  return hex(h);
}

void check_case(const Case& c) {
  TempDir dir;
  for (auto& [name, contents] : c.files) dir.write(name, contents);
  RunResult run = run_quillon(dir, c.args);
  EXPECT_EQ(run.out, c.out) << "case " << c.name;
  EXPECT_EQ(run.status, c.status) << "case " << c.name;
  EXPECT_EQ(run.err, "") << "case " << c.name;
  if (c.image) {
    ASSERT_TRUE(dir.exists(c.image_name)) << "case " << c.name << ": no image file";
    EXPECT_EQ(hex(dir.read(c.image_name)), hex(unhex(*c.image))) << "case " << c.name;
  } else {
    EXPECT_FALSE(dir.exists(c.image_name)) << "case " << c.name << ": image file written";
  }
  EXPECT_EQ(dir.exists("~0.tmp"), c.work_left) << "case " << c.name << ": work file";
  EXPECT_EQ(dir.exists("~1.tmp"), c.body_left) << "case " << c.name << ": body file";
}

std::string case_name(const Case& c) {
  std::string name;
  for (char ch : c.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace e2e
