#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testsupport {
namespace {

// The descriptor the child gets for one stream, prepared before fork, and
// the parent's end of a capture pipe.
struct Setup {
  int child = -1;   // -1 with kClosed: close the slot in the child
  int parent = -1;  // read end to drain, kCapture only
};

Setup Prepare(Stream stream, bool is_input) {
  Setup s;
  int fds[2];
  switch (stream) {
    case Stream::kCapture:
      if (is_input) {
        s.child = open("/dev/null", O_RDONLY | O_CLOEXEC);
        return s;
      }
      if (pipe2(fds, O_CLOEXEC) != 0) return s;
      s.parent = fds[0];
      s.child = fds[1];
      return s;
    case Stream::kClosed:
      return s;
    case Stream::kReadOnly:
      s.child = open("/dev/null", O_RDONLY | O_CLOEXEC);
      return s;
    case Stream::kBrokenPipe:
      if (pipe2(fds, O_CLOEXEC) != 0) return s;
      close(fds[0]);
      s.child = fds[1];
      return s;
  }
  return s;
}

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options) {
  ProcessResult result;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  Setup setups[3] = {Prepare(options.in, true), Prepare(options.out, false),
                     Prepare(options.err, false)};

  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. Move every child
    // descriptor above 2 first, so that dup2 into 0..2 cannot clobber one.
    int moved[3];
    for (int i = 0; i < 3; ++i) {
      moved[i] = setups[i].child < 0 ? -1 : fcntl(setups[i].child, F_DUPFD, 3);
    }
    for (int i = 0; i < 3; ++i) {
      if (moved[i] < 0) {
        close(i);
      } else if (dup2(moved[i], i) != i) {
        _exit(127);
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (moved[i] >= 0) close(moved[i]);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    if (options.inherit_sigpipe_ignored_and_blocked) {
      signal(SIGPIPE, SIG_IGN);
      sigprocmask(SIG_BLOCK, &pipe_only, nullptr);
    } else {
      signal(SIGPIPE, SIG_DFL);
      sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    }
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  for (Setup& s : setups) {
    if (s.child >= 0) close(s.child);
  }
  if (pid < 0) {
    for (Setup& s : setups) {
      if (s.parent >= 0) close(s.parent);
    }
    return result;
  }

  // Drain stdout and stderr together, so that neither pipe fills and stalls
  // the child, until both reach end of file or the time is up.
  std::string* sinks[3] = {nullptr, &result.out, &result.err};
  double deadline = Now() + options.timeout_seconds;
  for (;;) {
    pollfd fds[2];
    int which[2];
    nfds_t n = 0;
    for (int i = 1; i < 3; ++i) {
      if (setups[i].parent < 0) continue;
      fds[n] = pollfd{setups[i].parent, POLLIN, 0};
      which[n++] = i;
    }
    if (n == 0) break;
    double left = deadline - Now();
    if (left <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    int ready = poll(fds, n, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno != EINTR) break;
    for (nfds_t k = 0; k < n && ready > 0; ++k) {
      if (fds[k].revents == 0) continue;
      char buf[65536];
      ssize_t got = read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[which[k]]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(setups[which[k]].parent);
        setups[which[k]].parent = -1;
      }
    }
  }
  for (Setup& s : setups) {
    if (s.parent >= 0) close(s.parent);
  }

  // A child that closed its pipes early may still run: wait for it, within
  // the same time limit.
  int wstatus = 0;
  for (;;) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (!result.timed_out && Now() > deadline) {
      kill(pid, SIGKILL);
      result.timed_out = true;
    }
    usleep(2000);
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

}  // namespace testsupport
