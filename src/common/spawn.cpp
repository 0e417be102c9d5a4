#include "common/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace {

// A descriptor closed with its owner; moved above the three standard ones,
// so that the child's standard streams never land on it, and closed on exec.
class Fd {
 public:
  Fd() = default;
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Takes `fd`; false (with errno) when it could not be moved above 2.
  bool take(int fd) {
    reset();
    if (fd >= 0 && fd <= 2) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      const int saved = errno;
      ::close(fd);
      errno = saved;
      fd = moved;
    }
    fd_ = fd;
    return fd_ >= 0;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A pipe whose two ends are closed on exec.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const bool read_ok = read_end.take(ends[0]);
  const bool write_ok = write_end.take(ends[1]);
  return read_ok && write_ok;
}

// The started program until it has been waited for: one that is left when
// the reading fails (or memory runs out) is ended and waited for, so that
// none outlives the run.
class Child {
 public:
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t* place() { return &pid_; }
  // Waits for the program's end; false with errno when waiting fails.
  bool wait(int& status) {
    pid_t done;
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done != pid_) return false;
    pid_ = 0;
    return true;
  }

 private:
  pid_t pid_ = 0;
};

// Spawn attributes and file actions, destroyed with their owner.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  bool have_attributes = false;
  bool have_actions = false;
  ~SpawnSetup() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attributes) posix_spawnattr_destroy(&attributes);
  }
};

// The child starts with /dev/null as its input, the two pipes' write ends as
// its output streams, and the default action for the signals this process
// may ignore. 0, or the error number.
int prepare(SpawnSetup& setup, int out_fd, int err_fd) {
  int failed = posix_spawn_file_actions_init(&setup.actions);
  if (failed != 0) return failed;
  setup.have_actions = true;
  failed = posix_spawnattr_init(&setup.attributes);
  if (failed != 0) return failed;
  setup.have_attributes = true;
  if ((failed = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0)) ||
      (failed = posix_spawn_file_actions_adddup2(&setup.actions, out_fd, 1)) ||
      (failed = posix_spawn_file_actions_adddup2(&setup.actions, err_fd, 2))) {
    return failed;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  if ((failed = posix_spawnattr_setsigdefault(&setup.attributes, &defaults)) ||
      (failed = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF))) {
    return failed;
  }
  return 0;
}

// Reads both streams until each has ended; false with errno when a read or
// the wait for data fails.
bool read_both(Fd& out, Fd& err, std::string& out_text, std::string& err_text) {
  char buffer[1 << 16];
  while (out.open() || err.open()) {
    pollfd fds[2];
    nfds_t count = 0;
    Fd* owners[2];
    std::string* texts[2];
    if (out.open()) {
      fds[count] = {out.get(), POLLIN, 0};
      owners[count] = &out;
      texts[count++] = &out_text;
    }
    if (err.open()) {
      fds[count] = {err.get(), POLLIN, 0};
      owners[count] = &err;
      texts[count++] = &err_text;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0) {
        owners[i]->reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void run_program(const std::vector<std::string>& words, ProgramRun& run) {
  run = ProgramRun{};
  if (words.empty()) {
    run.error = EINVAL;
    return;
  }
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  Fd out_read, out_write, err_read, err_write;
  if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write)) {
    run.error = errno;
    return;
  }
  SpawnSetup setup;
  Child child;
  int failed = prepare(setup, out_write.get(), err_write.get());
  if (failed == 0) {
    failed = posix_spawnp(child.place(), argv[0], &setup.actions, &setup.attributes, argv.data(),
                          environ);
  }
  if (failed != 0) {
    *child.place() = 0;
    run.error = failed;
    return;
  }
  run.started = true;
  // The child holds the write ends now; with this process's copies closed,
  // each pipe ends when the child has closed its own.
  out_write.reset();
  err_write.reset();
  if (!read_both(out_read, err_read, run.out, run.err)) {
    run.error = errno;
    return;
  }
  int status = 0;
  if (!child.wait(status)) {
    run.error = errno;
    return;
  }
  if (WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
}
