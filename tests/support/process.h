// Runs a program as a child process with chosen standard streams and
// collects what it wrote and how it ended. Test-only.
#ifndef VESCORA_TESTS_SUPPORT_PROCESS_H_
#define VESCORA_TESTS_SUPPORT_PROCESS_H_

#include <string>
#include <vector>

namespace testsupport {

// How one standard stream of the child is set up.
enum class Stream {
  kCapture,     // a pipe the runner reads to the end (stdin: /dev/null)
  kClosed,      // no descriptor at all
  kReadOnly,    // /dev/null opened for reading only, so writes fail
  kBrokenPipe,  // the write end of a pipe whose read end is already closed
};

struct ProcessOptions {
  std::vector<std::string> args;  // after the program name
  Stream in = Stream::kCapture;
  Stream out = Stream::kCapture;
  Stream err = Stream::kCapture;
  std::string cwd;  // empty: the runner's own
  bool inherit_sigpipe_ignored_and_blocked = false;
  int timeout_seconds = 60;  // then the child is killed
};

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status when the child exited
  int signal = 0;   // the signal that ended it, else 0
  bool timed_out = false;
};

// The program's path comes first in its argument list; the environment is
// the runner's own.
ProcessResult RunProcess(const std::string& program, const ProcessOptions& options);

}  // namespace testsupport

#endif  // VESCORA_TESTS_SUPPORT_PROCESS_H_
