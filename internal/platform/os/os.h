// The process's standard streams: start-up repair of the standard descriptors
// and the signal the checker relies on, whole-line writes to a descriptor, and
// the one open of an input file.
//
// Not a buffered stream library: every Write hands its text to the kernel at
// once, so that a failed write is known before the exit status is chosen.
#ifndef VESCORA_INTERNAL_PLATFORM_OS_OS_H_
#define VESCORA_INTERNAL_PLATFORM_OS_OS_H_

#include <string>
#include <string_view>

#include "internal/platform/errors/errors.h"

namespace platform::os {

// Opens each closed descriptor among 0, 1 and 2 on /dev/null for reading and
// writing, so that no file the process opens later lands on a standard
// stream; then gives SIGPIPE its default action and unblocks it, so that a
// write to a pipe without a reader ends the process whatever it inherited.
// Ends the process with status 2 when /dev/null cannot be opened, since a
// later open could then take a standard descriptor's place.
void PrepareProcess();

// Opens `path` read-only with O_NONBLOCK | O_NOCTTY | O_CLOEXEC: a named pipe
// or a terminal put in place of a file whose status was read opens at once,
// without waiting for a writer or becoming the controlling terminal, so the
// caller can refuse it on the descriptor's own status. Returns the descriptor,
// or -1 with errno set.
int OpenForReading(const std::string& path);

// Test seam: while set, OpenForReading first calls `hook` with the path, so a
// test can replace the file between a caller's status check and the open.
void SetBeforeOpenForTesting(void (*hook)(const std::string& path));

// An output stream that takes whole texts.
class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `text`; the failure carries the stream's own description.
  virtual Error Write(std::string_view text) = 0;
};

// Writes to a file descriptor it does not own. `name` appears in failure
// texts: "write <name>: <system error text>".
class DescriptorWriter : public Writer {
 public:
  DescriptorWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  Error Write(std::string_view text) override;

 private:
  int fd_;
  std::string name_;
};

}  // namespace platform::os

#endif  // VESCORA_INTERNAL_PLATFORM_OS_OS_H_
