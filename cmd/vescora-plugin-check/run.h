// The checker's command: one command line in, exactly one line on standard
// output (usage text, build information or a JSON report) and the exit
// status out. main.cc only prepares the process and calls run.
#ifndef VESCORA_CMD_VESCORA_PLUGIN_CHECK_RUN_H_
#define VESCORA_CMD_VESCORA_PLUGIN_CHECK_RUN_H_

#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/os/os.h"

namespace plugincheck {

// The usage text printed on a help request, without its final line feed.
inline constexpr std::string_view kUsage =
    "Usage: vescora-plugin-check [--sha256 HEX] plugin.zip | --version\n"
    "Validates the artifact only; does not run, extract or install plugins.\n"
    "Exit codes: 0 valid, 1 rejected artifact, 2 arguments or I/O error.";

// Checks the plugin package that `args` (the arguments after the program
// name) names and returns the exit status: 0 valid, usage or build
// information printed; 1 package rejected; 2 argument, input or output error.
int run(const std::vector<std::string>& args, platform::os::Writer& out, platform::os::Writer& err);

}  // namespace plugincheck

#endif  // VESCORA_CMD_VESCORA_PLUGIN_CHECK_RUN_H_
