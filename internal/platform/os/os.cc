#include "internal/platform/os/os.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::os {

namespace {

void (*before_open)(const std::string& path) = nullptr;

}  // namespace

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as the lower ones are open.
    int opened = open("/dev/null", O_RDWR);
    if (opened == fd) continue;
    if (opened >= 0 && dup2(opened, fd) == fd) {
      close(opened);
      continue;
    }
    _exit(2);
  }
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
}

int OpenForReading(const std::string& path) {
  if (before_open != nullptr) before_open(path);
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void SetBeforeOpenForTesting(void (*hook)(const std::string& path)) { before_open = hook; }

Error DescriptorWriter::Write(std::string_view text) {
  // One write normally takes the whole line; the loop only finishes a line
  // that a pipe or a signal cut short.
  while (!text.empty()) {
    ssize_t n = write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::New("write " + name_ + ": " + std::strerror(errno));
    }
    if (n == 0) return Error::New("write " + name_ + ": short write");
    text.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

}  // namespace platform::os
