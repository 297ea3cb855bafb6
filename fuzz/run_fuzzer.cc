// The whole command over argument lists (one NUL byte ends each argument),
// run in a scratch directory that holds a valid package "plugin.zip" and a
// refused one "bad.zip". Every run writes exactly one line to standard output
// and nothing to standard error, and the report agrees with the status.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/vescora-plugin-check/run.h"
#include "fuzz/fuzz_check.h"
#include "tests/runtimeprotocol/manifest_fixture.h"
#include "tests/support/string_writer.h"
#include "tests/support/zip_builder.h"

namespace {

using testsupport::StringWriter;

void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), bytes.size());
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Run(const std::vector<std::string>& args) {
  StringWriter out;
  StringWriter err;
  const int status = plugincheck::run(args, out, err);
  return {status, out.text_, err.text_};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/vescora-run-fuzz-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
  testsupport::ZipArchive z;
  z.entries = {{.name = "manifest.json",
                .content = std::string(runtimeprotocol::fixture::kValidManifestJSON)},
               {.name = "src/main.py", .content = "print('hello')\n"}};
  WriteFile("plugin.zip", testsupport::Build(z));
  z.entries.pop_back();
  WriteFile("bad.zip", testsupport::Build(z));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args =
      fuzzcheck::SplitArgs(std::string_view(reinterpret_cast<const char*>(data), size));

  const Outcome first = Run(args);
  const Outcome second = Run(args);
  FUZZ_CHECK(first.status == second.status && first.out == second.out, first.out);
  FUZZ_CHECK(first.err.empty(), first.err);
  FUZZ_CHECK(first.status >= 0 && first.status <= 2, first.out);
  if (first.out == std::string(plugincheck::kUsage) + "\n") {
    FUZZ_CHECK(first.status == 0, "usage with a failing status");
    return 0;
  }
  FUZZ_CHECK(!first.out.empty() && first.out.find('\n') == first.out.size() - 1, first.out);
  if (!fuzzcheck::StartsWith(first.out, "{\"schema_version\":1,\"ok\":")) return 0;  // -version

  const bool ok = first.out.find("\"ok\":true,") != std::string::npos;
  FUZZ_CHECK(ok == (first.status == 0), first.out);
  if (first.status == 1) {
    FUZZ_CHECK(first.out.find("\"error\":\"invalid_plugin_artifact\"") != std::string::npos,
               first.out);
  }
  return 0;
}
