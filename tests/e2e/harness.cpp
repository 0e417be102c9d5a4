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
#include <map>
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

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

namespace {

// What a run of quillon may use: bytes per file it writes and bytes of
// address space, each unlimited when negative.
struct Limits {
  long file_size = -1;
  long address_space = -1;
};

// Runs quillon in dir within the limits.
RunResult run_child(const TempDir& dir, const std::vector<std::string>& args,
                    int time_limit_seconds, Limits limits) {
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
    if (limits.file_size >= 0) {
      // quillon itself must take a write beyond the limit for a failed one,
      // so the signal keeps its default action, which would end the run.
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit = {static_cast<rlim_t>(limits.file_size),
                            static_cast<rlim_t>(limits.file_size)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    if (limits.address_space >= 0) {
      const rlimit limit = {static_cast<rlim_t>(limits.address_space),
                            static_cast<rlim_t>(limits.address_space)};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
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

namespace {

// Copies the entries of one directory into another, alike in kind and
// mode: files byte for byte (two names of one file stay two names of one
// copy), directories with what they hold, symbolic links with their text,
// named pipes as new pipes (never opened). `copied` maps the identity of
// each file copied so far to its copy.
void copy_entries(const fs::path& from, const fs::path& to,
                  std::map<std::pair<dev_t, ino_t>, fs::path>& copied) {
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    struct stat info;
    if (::lstat(entry.path().c_str(), &info) != 0) {
      ADD_FAILURE() << "cannot copy " << entry.path();
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      fs::create_directory(target);
      copy_entries(entry.path(), target, copied);
      ::chmod(target.c_str(), info.st_mode & 07777);
    } else if (S_ISLNK(info.st_mode)) {
      fs::create_symlink(fs::read_symlink(entry.path()), target);
    } else if (S_ISFIFO(info.st_mode)) {
      ::mkfifo(target.c_str(), info.st_mode & 07777);
    } else if (S_ISREG(info.st_mode)) {
      auto [seen, fresh] = copied.try_emplace({info.st_dev, info.st_ino}, target);
      if (!fresh) {
        fs::create_hard_link(seen->second, target);
        continue;
      }
      std::ofstream(target, std::ios::binary) << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      ::chmod(target.c_str(), info.st_mode & 07777);
    } else {
      ADD_FAILURE() << "cannot copy " << entry.path() << ": not a file, directory, link or pipe";
    }
  }
}

// Copies the entries of one directory into another.
void copy_tree(const std::string& from, const std::string& to) {
  std::map<std::pair<dev_t, ino_t>, fs::path> copied;
  copy_entries(from, to, copied);
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every way in which the trees under two directories differ (names, kinds,
// modes, file bytes, link texts), one line each; "" when they agree. `shown`
// names the place in messages.
std::string tree_differences(const fs::path& a, const fs::path& b, const std::string& shown) {
  const std::vector<std::string> names_a = names_in(a), names_b = names_in(b);
  if (names_a != names_b) {
    std::string list_a, list_b;
    for (const auto& n : names_a) list_a += " " + n;
    for (const auto& n : names_b) list_b += " " + n;
    return shown + " holds" + list_a + " without --extended but" + list_b + " with it\n";
  }
  std::string report;
  for (const auto& name : names_a) {
    const fs::path pa = a / name, pb = b / name;
    const std::string where = shown + "/" + name;
    struct stat sa, sb;
    if (::lstat(pa.c_str(), &sa) != 0 || ::lstat(pb.c_str(), &sb) != 0) {
      report += where + ": cannot be examined\n";
    } else if (sa.st_mode != sb.st_mode) {
      report += where + ": kind or mode differs\n";
    } else if (S_ISDIR(sa.st_mode)) {
      report += tree_differences(pa, pb, where);
    } else if (S_ISLNK(sa.st_mode)) {
      if (fs::read_symlink(pa) != fs::read_symlink(pb)) report += where + ": link text differs\n";
    } else if (S_ISREG(sa.st_mode) && slurp(pa) != slurp(pb)) {
      report += where + ": bytes differ (" + std::to_string(sa.st_size) + " without --extended, " +
                std::to_string(sb.st_size) + " with it)\n";
    }
  }
  return report;
}

// Whether every run that succeeds is to be repeated with --extended: the
// extended language must give the same results for a source the default one
// takes.
bool extended_repeat_mode() {
  const char* mode = std::getenv("QUILLON_E2E_EXTENDED_SAME");
  return mode && *mode && std::string_view(mode) != "0";
}

// Repeats a run that succeeded with --extended added, in the directory as
// it was before the first run (`before`), at the first run's own path, so
// paths in the arguments, links and printed text mean the same; then
// checks that what it printed, its status and every file in the directory
// are identical to the first run's. The first run's files are put back.
void check_extended_gives_the_same(const TempDir& dir, const TempDir& before,
                                   const std::vector<std::string>& args, int time_limit_seconds,
                                   Limits limits, const RunResult& first) {
  const std::string aside = dir.path() + ".first";
  if (::rename(dir.path().c_str(), aside.c_str()) != 0 ||
      ::rename(before.path().c_str(), dir.path().c_str()) != 0) {
    ADD_FAILURE() << "cannot set the directory aside for the run with --extended";
    return;
  }
  std::vector<std::string> extended_args = {"--extended"};
  extended_args.insert(extended_args.end(), args.begin(), args.end());
  const RunResult second = run_child(dir, extended_args, time_limit_seconds, limits);
  const std::string files = tree_differences(aside, dir.path(), ".");
  ::rename(dir.path().c_str(), before.path().c_str());
  ::rename(aside.c_str(), dir.path().c_str());
  std::string shown_args;
  for (const auto& arg : args) shown_args += " " + arg;
  EXPECT_EQ(second.status, first.status) << "with --extended added to" << shown_args;
  EXPECT_EQ(second.out, first.out) << "with --extended added to" << shown_args;
  EXPECT_EQ(second.err, first.err) << "with --extended added to" << shown_args;
  EXPECT_EQ(files, "") << "with --extended added to" << shown_args;
}

// Runs quillon, and in the repeat mode repeats a successful run with
// --extended and checks that nothing differs.
RunResult run_and_repeat_with_extended(const TempDir& dir, const std::vector<std::string>& args,
                                       int time_limit_seconds, Limits limits) {
  const bool repeat = extended_repeat_mode() &&
                      std::find(args.begin(), args.end(), "--extended") == args.end();
  if (!repeat) return run_child(dir, args, time_limit_seconds, limits);
  TempDir before;
  copy_tree(dir.path(), before.path());
  RunResult first = run_child(dir, args, time_limit_seconds, limits);
  if (first.status == 0) {
    check_extended_gives_the_same(dir, before, args, time_limit_seconds, limits, first);
  }
  return first;
}

}  // namespace

RunResult run_quillon(const TempDir& dir, const std::vector<std::string>& args,
                      int time_limit_seconds) {
  return run_and_repeat_with_extended(dir, args, time_limit_seconds, {});
}

RunResult run_quillon_default_only(const TempDir& dir, const std::vector<std::string>& args,
                                   int time_limit_seconds) {
  return run_child(dir, args, time_limit_seconds, {});
}

RunResult run_quillon_limited(const TempDir& dir, const std::vector<std::string>& args,
                              long bytes, int time_limit_seconds) {
  return run_and_repeat_with_extended(dir, args, time_limit_seconds, {.file_size = bytes});
}

RunResult run_quillon_in_memory(const TempDir& dir, const std::vector<std::string>& args,
                                long bytes, int time_limit_seconds) {
  return run_and_repeat_with_extended(dir, args, time_limit_seconds, {.address_space = bytes});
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
