// Runs that share a directory, and files that another process changes while
// a run reads them. Every run here is started in the background and bounded
// in time: one still running after the time limit is killed and fails the
// test.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/harness.h"

namespace {

constexpr int TIME_LIMIT_SECONDS = 60;

// A run of quillon in the background; its standard output goes to a file
// outside the directory it runs in.
struct Child {
  std::vector<std::string> args;
  std::string out_path;
  pid_t pid = -1;
  int wstatus = 0;
  bool timed_out = false;
};

// Who a run is started as: the caller, or an unprivileged user.
struct Identity {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Starts quillon with run.args in `dir`, as `who`. In the child, exit status
// 127 says that it could not start, 126 that the binary is out of reach of
// the user it runs as.
void start(Child& run, const std::string& dir, const Identity& who = {}) {
  std::string program = QUILLON_BINARY;
  std::vector<std::string> copies = run.args;
  std::vector<char*> argv{program.data()};
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  run.pid = ::fork();
  if (run.pid != 0) return;
  const int out = ::open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = ::open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  if (who.drop && (::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)) ::_exit(127);
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  if (::access(program.c_str(), X_OK) != 0) ::_exit(126);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Waits for every run; one that outlives the time limit is killed and
// marked. True when none had to be killed.
bool wait_all(std::vector<Child*> runs) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
  bool in_time = true;
  while (!runs.empty()) {
    for (size_t i = 0; i < runs.size();) {
      if (::waitpid(runs[i]->pid, &runs[i]->wstatus, WNOHANG) == runs[i]->pid) {
        runs.erase(runs.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    if (runs.empty()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      for (Child* run : runs) {
        ::kill(run->pid, SIGKILL);
        ::waitpid(run->pid, &run->wstatus, 0);
        run->timed_out = true;
      }
      in_time = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return in_time;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The exit status of a run that ended normally, or -1.
int exit_status(const Child& run) {
  return !run.timed_out && WIFEXITED(run.wstatus) ? WEXITSTATUS(run.wstatus) : -1;
}

// `count` lines of instructions and data. A label under `tag` heads each
// block of 64 lines, up to 100 of them, and the lines of a labelled block
// branch back to it.
std::string body_lines(const std::string& tag, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int block = i / 64;
    const std::string label = tag + "_" + std::to_string(block);
    const bool labelled = block < 100;
    if (labelled && i % 64 == 0) text += label + ":\n";
    switch (i % 4) {
      case 0: text += "        addiu r8, r8, " + std::to_string(i % 1000) + "\n"; break;
      case 1: text += "        .word " + std::to_string(i) + ", " + tag + "_0\n"; break;
      case 2: text += labelled ? "        bne r8, r0, " + label + "\n" : "        nop\n"; break;
      default: text += "        .hword " + std::to_string(i % 30000) + ", 7\n"; break;
    }
  }
  return text;
}

// One source of the shared-directory test and what a run made alone gave.
struct Job {
  std::string source;
  std::string image;
  std::string text;
  std::string alone_out{};
  int alone_status = -1;
  std::string alone_image{};  // empty when the run writes none
};

// A job whose source and image are named after `stem`.
Job job(const std::string& stem, std::string text) {
  return Job{.source = stem + ".asm", .image = stem + ".z64", .text = std::move(text)};
}

// Sources that assemble, and sources that fail in each pass, all long
// enough that runs started together overlap.
std::vector<Job> shared_directory_jobs() {
  constexpr int LINES = 4000;
  std::vector<Job> jobs;
  for (int i = 0; i < 6; ++i) {
    const std::string tag = "g" + std::to_string(i);
    const std::string header = i % 2 ? "        .v64header\n" : "";
    jobs.push_back(job(tag, header + ".include \"common.inc\"\n" + body_lines(tag, LINES + 500 * i) +
                                "        .file \"blob.bin\"\n.align4\n"));
  }
  const std::string lead = body_lines("f", LINES);
  jobs.push_back(job("pass1", lead + ".include \"missing.inc\"\n"));
  jobs.push_back(job("pass2", lead + "twice: nop\ntwice: nop\n"));
  jobs.push_back(job("pass3", lead + "        frob r1, r2\n"));
  jobs.push_back(job("pass3b", lead + "        j nowhere\n"));
  return jobs;
}

// Lays the shared files of the jobs into the directory.
void lay_inputs(const e2e::TempDir& dir, const std::vector<Job>& jobs) {
  dir.write("common.inc", "shared: nop\n        .byte 1, 2, 3\n.align4\n");
  dir.write("blob.bin", std::string("\x00\x01\xFE\xFF binary", 11));
  for (const Job& job : jobs) dir.write(job.source, job.text);
}

void remove_entry(const e2e::TempDir& dir, const std::string& name) {
  ::unlink(dir.at(name).c_str());
}

// Runs the jobs at once in the directory, their images removed first, and
// checks every one against its run made alone.
void run_round(const e2e::TempDir& dir, const e2e::TempDir& capture, std::vector<Job>& jobs,
               int round) {
  std::vector<Child> runs(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    remove_entry(dir, jobs[i].image);
    runs[i].args = {jobs[i].source, jobs[i].image};
    runs[i].out_path = capture.at(jobs[i].source + ".out");
  }
  for (Child& run : runs) start(run, dir.path());
  std::vector<Child*> pending;
  for (Child& run : runs) pending.push_back(&run);
  ASSERT_TRUE(wait_all(pending)) << "round " << round << ": a run did not end in time";
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE("round " + std::to_string(round) + ", " + jobs[i].source);
    EXPECT_EQ(exit_status(runs[i]), jobs[i].alone_status);
    EXPECT_EQ(slurp(runs[i].out_path), jobs[i].alone_out);
    if (jobs[i].alone_image.empty()) {
      EXPECT_FALSE(dir.exists(jobs[i].image));
    } else {
      EXPECT_TRUE(dir.read(jobs[i].image) == jobs[i].alone_image) << "image differs";
    }
  }
}

TEST(SharedDirectory, ParallelRunsMatchRunsMadeAlone) {
  e2e::TempDir dir;
  e2e::TempDir capture;
  std::vector<Job> jobs = shared_directory_jobs();
  lay_inputs(dir, jobs);
  std::set<std::string> inputs = {"blob.bin", "common.inc"};
  for (Job& job : jobs) {
    inputs.insert(job.source);
    e2e::RunResult alone = e2e::run_quillon(dir, {job.source, job.image}, TIME_LIMIT_SECONDS);
    job.alone_out = alone.out;
    job.alone_status = alone.status;
    if (alone.status == 0) job.alone_image = dir.read(job.image);
  }
  int succeeding = 0;
  for (const Job& job : jobs) succeeding += job.alone_status == 0 && !job.alone_image.empty();
  ASSERT_EQ(succeeding, 6) << "every good source assembles alone";
  ASSERT_EQ(jobs[6].alone_out.find("Pass2"), std::string::npos) << jobs[6].alone_out;
  ASSERT_NE(jobs[7].alone_out.find("Pass2 \n"), std::string::npos) << jobs[7].alone_out;
  ASSERT_NE(jobs[8].alone_out.find("Pass3 \n"), std::string::npos) << jobs[8].alone_out;
  ASSERT_NE(jobs[9].alone_out.find("Pass3 \n"), std::string::npos) << jobs[9].alone_out;

  for (int round = 1; round <= 12; ++round) {
    run_round(dir, capture, jobs, round);
    // One round that went wrong says enough.
    if (testing::Test::HasFailure()) return;
    // Failed runs may leave their temporary files; nothing else appears.
    for (const std::string& name : dir.entries()) {
      const bool image = name.size() > 4 && name.substr(name.size() - 4) == ".z64";
      EXPECT_TRUE(inputs.count(name) || image || name == "~0.tmp" || name == "~1.tmp")
          << "round " << round << " left " << name;
    }
  }
  // A closing round of runs that succeed leaves no temporary file at all.
  std::vector<Job> good(jobs.begin(), jobs.begin() + 6);
  run_round(dir, capture, good, 13);
  std::vector<std::string> expected(inputs.begin(), inputs.end());
  for (const Job& job : good) expected.push_back(job.image);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.entries(), expected);
}

// The /proc/locks row of a lock that `pid` waits for, or "".
std::string waiting_lock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, mode, access, owner;
    fields >> number >> arrow >> kind >> mode >> access >> owner;
    if (arrow == "->" && kind == "FLOCK" && owner == std::to_string(pid)) return line;
  }
  return "";
}

// Watches a started run until it is seen waiting for a lock, or has ended
// (a run that ends first never waited), or the time limit has passed.
struct WaitSeen {
  bool waiting = false;
  bool ended = false;
};
WaitSeen watch_for_wait(Child& run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
  WaitSeen seen;
  while (!seen.waiting && !seen.ended && std::chrono::steady_clock::now() < deadline) {
    seen.waiting = !waiting_lock(run.pid).empty();
    seen.ended = ::waitpid(run.pid, &run.wstatus, WNOHANG) == run.pid;
    if (!seen.waiting && !seen.ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return seen;
}

TEST(SharedDirectory, RunWaitsSilentlyWhileTheDirectoryIsLocked) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to watch the lock";
  e2e::TempDir dir;
  e2e::TempDir capture;
  dir.write("main.asm", ".word 1\n");
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Child run{.args = {"main.asm"}, .out_path = capture.at("out")};
  start(run, dir.path());
  const auto [waiting, ended] = watch_for_wait(run);
  EXPECT_TRUE(waiting) << "the run did not wait for the directory";
  EXPECT_FALSE(ended) << "the run ended while the directory was locked";
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"}) << "files made while waiting";
  ::close(held);
  if (!ended) {
    ASSERT_TRUE(wait_all({&run}));
  }
  EXPECT_EQ(exit_status(run), 0);
  EXPECT_EQ(slurp(run.out_path), e2e::clean_run());
  EXPECT_EQ(e2e::hex(dir.read("rom.v64")), "00 00 00 01");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"main.asm", "rom.v64"}));
}

TEST(SharedDirectory, UsageHelpAndVersionDoNotWaitForTheDirectory) {
  e2e::TempDir dir;
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // A run that waited would be killed at the time limit (status -2).
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{}, 255}, {{"a.asm", "b.z64", "c"}, 255}, {{"--help"}, 0}, {{"--version"}, 0}};
  for (const auto& [args, status] : cases) {
    EXPECT_EQ(e2e::run_quillon(dir, args, TIME_LIMIT_SECONDS).status, status)
        << testing::PrintToString(args);
  }
  ::close(held);
  EXPECT_TRUE(dir.entries().empty());
}

// Who may use a directory of mode 0333 (entered and written, not read) that
// the tests made: the caller, whom the mode binds too, or, as permissions do
// not bind root, an unprivileged user.
Identity user_of_unreadable_directory() {
  if (::geteuid() == 0) return {true, 65534, 65534};
  return {};
}

// Makes the directory and the files in it usable by that user.
void open_to_others(const e2e::TempDir& dir, const std::vector<std::string>& files) {
  for (const std::string& name : files) ASSERT_EQ(::chmod(dir.at(name).c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
}

// The entries of a directory of mode 0333, read by making it readable.
std::vector<std::string> entries_of_unreadable(const e2e::TempDir& dir) {
  ::chmod(dir.path().c_str(), 0700);
  std::vector<std::string> names = dir.entries();
  ::chmod(dir.path().c_str(), 0333);
  return names;
}

// Where the directory cannot be opened for reading, a run waits for the lock
// through the file "~lock.tmp" in it: it waits while another holds that
// file's lock, makes the file where it is absent and leaves it.
TEST(SharedDirectory, RunsWaitThroughALockFileWhereTheDirectoryCannotBeRead) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to watch the lock";
  e2e::TempDir dir;
  e2e::TempDir capture;
  dir.write("main.asm", ".word 1\n");
  const Identity who = user_of_unreadable_directory();
  open_to_others(dir, {"main.asm"});
  // A first run makes the lock file.
  Child first{.args = {"main.asm"}, .out_path = capture.at("first")};
  start(first, dir.path(), who);
  const bool first_in_time = wait_all({&first});
  const std::vector<std::string> after_first = entries_of_unreadable(dir);
  if (first_in_time && (exit_status(first) == 126 || exit_status(first) == 127)) {
    ::chmod(dir.path().c_str(), 0700);
    GTEST_SKIP() << "no other user can run quillon here";
  }
  ASSERT_TRUE(first_in_time);
  EXPECT_EQ(exit_status(first), 0);
  EXPECT_EQ(slurp(first.out_path), e2e::clean_run());
  EXPECT_EQ(after_first, (std::vector<std::string>{"main.asm", "rom.v64", "~lock.tmp"}));
  EXPECT_EQ(dir.read("~lock.tmp"), "");

  // A second run waits while the lock file is locked.
  ::unlink(dir.at("rom.v64").c_str());
  const int held = ::open(dir.at("~lock.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Child run{.args = {"main.asm"}, .out_path = capture.at("out")};
  start(run, dir.path(), who);
  const auto [waiting, ended] = watch_for_wait(run);
  EXPECT_TRUE(waiting) << "the run did not wait for the lock file";
  EXPECT_FALSE(ended) << "the run ended while the lock file was locked";
  EXPECT_EQ(entries_of_unreadable(dir), (std::vector<std::string>{"main.asm", "~lock.tmp"}))
      << "files made while waiting";
  ::close(held);
  const bool in_time = ended || wait_all({&run});
  const std::vector<std::string> after = entries_of_unreadable(dir);
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(in_time);
  EXPECT_EQ(exit_status(run), 0);
  EXPECT_EQ(slurp(run.out_path), e2e::clean_run());
  EXPECT_EQ(e2e::hex(dir.read("rom.v64")), "00 00 00 01");
  EXPECT_EQ(after, (std::vector<std::string>{"main.asm", "rom.v64", "~lock.tmp"}));
}

// A run's console text with its image named otherwise.
std::string with_image(const std::string& out, const std::string& from, const std::string& to) {
  const std::string line = "\nImage File:      ";
  std::string text = out;
  const size_t at = text.find(line + from);
  if (at != std::string::npos) text.replace(at + line.size(), from.size(), to);
  return text;
}

// Many runs at once, as another user, in a directory that user may write in
// but not read: every run gives what it gives alone.
TEST(SharedDirectory, ParallelRunsInADirectoryThatCannotBeReadMatchRunsMadeAlone) {
  constexpr int RUNS = 500;
  constexpr size_t AT_ONCE = 16;
  e2e::TempDir dir;
  e2e::TempDir capture;
  std::vector<Job> jobs = shared_directory_jobs();
  lay_inputs(dir, jobs);
  std::vector<std::string> inputs = {"blob.bin", "common.inc"};
  for (const Job& job : jobs) inputs.push_back(job.source);
  const Identity who = user_of_unreadable_directory();
  open_to_others(dir, inputs);
  for (Job& job : jobs) {
    Child alone{.args = {job.source, job.image}, .out_path = capture.at("alone")};
    start(alone, dir.path(), who);
    ASSERT_TRUE(wait_all({&alone}));
    job.alone_status = exit_status(alone);
    if (job.alone_status == 126 || job.alone_status == 127) {
      ::chmod(dir.path().c_str(), 0700);
      GTEST_SKIP() << "no other user can run quillon here";
    }
    job.alone_out = slurp(alone.out_path);
    if (job.alone_status == 0) job.alone_image = dir.read(job.image);
    remove_entry(dir, job.image);
  }
  int succeeding = 0;
  for (const Job& job : jobs) succeeding += job.alone_status == 0 && !job.alone_image.empty();
  ASSERT_EQ(succeeding, 6) << "every good source assembles alone";

  // Every run writes an image of its own, checked and removed when it ends.
  struct Slot {
    Child child;
    int number = -1;
  };
  std::vector<Slot> slots(AT_ONCE);
  int started = 0;
  int ended = 0;
  int bad = 0;
  int bad_images = 0;
  std::string first_bad;
  auto image_of = [&jobs](int number) {
    return jobs[number % jobs.size()].source + "." + std::to_string(number) + ".z64";
  };
  auto finish = [&](Slot& slot) {
    const Job& job = jobs[slot.number % jobs.size()];
    const std::string image = image_of(slot.number);
    const bool status_ok = exit_status(slot.child) == job.alone_status;
    const bool out_ok = slurp(slot.child.out_path) == with_image(job.alone_out, job.image, image);
    const bool image_ok = job.alone_image.empty() ? !dir.exists(image)
                                                  : dir.exists(image) && dir.read(image) == job.alone_image;
    if (!status_ok || !out_ok || !image_ok) {
      ++bad;
      bad_images += !image_ok && exit_status(slot.child) == 0;
      if (first_bad.empty()) {
        first_bad = "run " + std::to_string(slot.number) + " of " + job.source + ": status " +
                    std::to_string(exit_status(slot.child)) + (out_ok ? "" : ", console text") +
                    (image_ok ? "" : ", image");
      }
    }
    remove_entry(dir, image);
    slot.number = -1;
    ++ended;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  bool in_time = true;
  while (ended < RUNS) {
    for (size_t i = 0; i < slots.size(); ++i) {
      Slot& slot = slots[i];
      if (slot.number >= 0 &&
          ::waitpid(slot.child.pid, &slot.child.wstatus, WNOHANG) == slot.child.pid) {
        finish(slot);
      }
      if (slot.number < 0 && started < RUNS) {
        slot.number = started++;
        const Job& job = jobs[slot.number % jobs.size()];
        slot.child = Child{.args = {job.source, image_of(slot.number)},
                           .out_path = capture.at("slot" + std::to_string(i))};
        start(slot.child, dir.path(), who);
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      for (Slot& slot : slots) {
        if (slot.number < 0) continue;
        ::kill(slot.child.pid, SIGKILL);
        ::waitpid(slot.child.pid, &slot.child.wstatus, 0);
      }
      in_time = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<std::string> left = entries_of_unreadable(dir);
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(in_time) << "runs did not end in time";
  EXPECT_EQ(bad, 0) << "of " << RUNS << " runs, " << bad << " differ from the run made alone, "
                    << bad_images << " of them exited 0 with another image; first: " << first_bad;
  // Failed runs may leave their temporary files; the lock file stays.
  EXPECT_TRUE(std::count(left.begin(), left.end(), "~lock.tmp"));
  for (const std::string& name : left) {
    const bool input = std::count(inputs.begin(), inputs.end(), name) > 0;
    EXPECT_TRUE(input || name == "~0.tmp" || name == "~1.tmp" || name == "~lock.tmp")
        << "left " << name;
  }
}

// A child that, until it is killed, writes each file over and over: cut to
// a short text, then back to its whole text, in place.
pid_t start_rewriter(const std::vector<std::pair<std::string, std::string>>& files) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
  for (unsigned turn = 0;; ++turn) {
    for (const auto& [path, text] : files) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) continue;
      // Every other turn leaves the file short for a while.
      const size_t part = turn % 2 ? text.size() / 3 : text.size();
      if (::write(fd, text.data(), part) < 0) ::_exit(1);
      ::close(fd);
    }
  }
}

TEST(ChangedInputs, NoRunEndsByASignalWhileItsFilesAreCutAndRewritten) {
  e2e::TempDir dir;
  e2e::TempDir capture;
  const std::string source = ".include \"part.inc\"\n" + body_lines("m", 40000) +
                             "        .file \"data.bin\"\n.align4\n" + body_lines("n", 40000);
  const std::string include = body_lines("p", 20000);
  const std::string data(300000, '\x5A');
  dir.write("main.asm", source);
  dir.write("part.inc", include);
  dir.write("data.bin", data);
  const pid_t rewriter = start_rewriter(
      {{dir.at("main.asm"), source}, {dir.at("part.inc"), include}, {dir.at("data.bin"), data}});
  ASSERT_GT(rewriter, 0);
  int succeeded = 0;
  for (int i = 0; i < 60 && !testing::Test::HasFailure(); ++i) {
    Child run{.args = {"main.asm", "out.z64"}, .out_path = capture.at("out")};
    start(run, dir.path());
    ASSERT_TRUE(wait_all({&run})) << "run " << i << " did not end in time";
    EXPECT_FALSE(WIFSIGNALED(run.wstatus))
        << "run " << i << " ended by signal " << WTERMSIG(run.wstatus);
    const int status = exit_status(run);
    EXPECT_TRUE(status == 0 || status == 255) << "run " << i << " exited " << status;
    succeeded += status == 0;
  }
  ::kill(rewriter, SIGKILL);
  ::waitpid(rewriter, nullptr, 0);
  RecordProperty("succeeded", succeeded);
}

}  // namespace
