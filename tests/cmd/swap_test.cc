// The file between its status and its open: `run` in this process, with the
// open seam replacing the checked regular file by something else just before
// the open. The descriptor is judged as the status was, with the same report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cmd/vescora-plugin-check/run.h"
#include "internal/platform/os/os.h"
#include "tests/support/string_writer.h"

namespace {

namespace fs = std::filesystem;

using testsupport::StringWriter;

// What the seam puts in the checked file's place; read by the seam itself,
// which takes no context.
void (*swap_in)(const fs::path& path) = nullptr;

void SwapBeforeOpen(const std::string& path) {
  fs::remove(path);
  swap_in(path);
}

class SwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vescora-swap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    platform::os::SetBeforeOpenForTesting(&SwapBeforeOpen);
  }
  void TearDown() override {
    platform::os::SetBeforeOpenForTesting(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

std::string Refusal(const std::string& kind, const std::string& message) {
  return R"({"schema_version":1,"ok":false,"hash_checked":false,"error":")" + kind +
         R"(","message":")" + message + "\"}\n";
}

TEST_F(SwapTest, DescriptorIsJudgedAsTheStatusWas) {
  const std::string not_regular = Refusal("input_error", "expected a regular ZIP file");
  const struct {
    const char* name;
    void (*swap)(const fs::path&);
    int status;
    std::string out;
  } cases[] = {
      // Opened without waiting for a writer, then refused on its status.
      {"named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, 2,
       not_regular},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, 2, not_regular},
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, 2,
       not_regular},
      {"file over the limit",
       [](const fs::path& p) {
         std::ofstream(p).close();
         fs::resize_file(p, 33554433);
       },
       1, Refusal("invalid_plugin_artifact", "archive_too_large")},
      {"nothing", [](const fs::path&) {}, 2, Refusal("input_error", "unable to open ZIP file")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / "a.zip";
    fs::remove_all(path);
    std::ofstream(path) << "PK";
    swap_in = c.swap;
    StringWriter out;
    StringWriter err;
    EXPECT_EQ(plugincheck::run({path.string()}, out, err), c.status);
    EXPECT_EQ(out.text_, c.out);
    EXPECT_EQ(err.text_, "");
  }
}

}  // namespace
