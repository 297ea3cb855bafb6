// The process entry: prepares the allocator and the standard streams, then
// hands everything to run and ends with its status.
#include <string>
#include <vector>

#include "cmd/vescora-plugin-check/run.h"
#include "internal/platform/buffer/buffer.h"
#include "internal/platform/os/os.h"

int main(int argc, char** argv) {
  platform::buffer::TuneHeap();
  platform::os::PrepareProcess();
  // With no arguments at all, not even the program's name, nothing follows it.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  platform::os::DescriptorWriter out(1, "/dev/stdout");
  platform::os::DescriptorWriter err(2, "/dev/stderr");
  return plugincheck::run(args, out, err);
}
