#include "pkg/buildinfo/buildinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "pkg/buildinfo/buildinfo_internal.h"

namespace buildinfo {

// Failures show the members, not the record's bytes.
void PrintTo(const Info& info, std::ostream* out) {
  *out << "{" << info.SchemaVersion << " product=" << info.ProductVersion
       << " provenance=" << info.Provenance << " commit=" << info.Source.Commit
       << " dirty=" << info.Source.Dirty << " built_at=" << info.BuiltAt
       << " toolchain=" << info.ToolchainVersion << " " << info.BuildOS << "/" << info.BuildArch
       << " sdk=" << info.BundledSDKHash << " tasks=" << info.BundledTasksHash << "}";
}

namespace {

const std::string kCommit = "0123456789abcdef0123456789abcdef01234567";
const std::string kCommit64 = kCommit + "0123456789abcdef01234567";
const std::string kDigest = "89abcdef0123456789abcdef0123456789abcdef0123456789abcdef01234567";

// The members a case expects; the rest of the record is always the starting one.
struct Want {
  std::string provenance = "unknown";
  std::string product = "unknown";
  std::string commit = "unknown";
  std::string dirty = "unknown";
  std::string builtAt = "unknown";
  std::string sdk = "unknown";
  std::string tasks = "unknown";
};

Info Expected(const Want& want) {
  Info info;
  info.SchemaVersion = 1;
  info.ProductVersion = want.product;
  info.Provenance = want.provenance;
  info.Source = {want.commit, want.dirty};
  info.BuiltAt = want.builtAt;
  info.ToolchainVersion = toolchainVersion();
  info.BuildOS = buildOS();
  info.BuildArch = buildArch();
  info.BundledSDKHash = want.sdk;
  info.BundledTasksHash = want.tasks;
  return info;
}

struct Case {
  std::string name;
  std::string encoded;  // the stamp as fixed into the executable
  Settings settings;
  Want want;
};

using Pairs = Settings::value_type;

TEST(ReadTest, FromRecordedSettings) {
  const Case cases[] = {
      {"no stamp and no settings", "", std::nullopt, {}},
      {"no revision settings", "", Pairs{{"vcs", "git"}}, {}},
      {"revision and modified",
       "",
       Pairs{{"vcs.revision", kCommit}, {"vcs.modified", "true"}},
       {.provenance = "go_build_info", .commit = kCommit, .dirty = "dirty"}},
      {"upper-case revision",
       "",
       Pairs{{"vcs.revision", "0123456789ABCDEF0123456789ABCDEF01234567"},
             {"vcs.modified", "false"}},
       {.dirty = "clean"}},
      {"modified neither true nor false",
       "",
       Pairs{{"vcs.revision", kCommit64}, {"vcs.modified", "TRUE"}},
       {.provenance = "go_build_info", .commit = kCommit64}},
      {"later settings override, other keys ignored",
       "",
       Pairs{{"vcs.revision", "0000"},
             {"vcs.modified", "true"},
             {"vcs.modified", "1"},
             {"vcs.revision", kCommit},
             {"vcs.time", "2024-05-06T07:08:09Z"},
             {"-compiler", "gc"}},
       {.provenance = "go_build_info", .commit = kCommit, .dirty = "dirty"}},
      {"revision with a line break", "", Pairs{{"vcs.revision", kCommit + "\n"}}, {}},
      {"revision of 41 digits", "", Pairs{{"vcs.revision", kCommit + "0"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.encoded, c.settings), Expected(c.want));
  }
}

TEST(ReadTest, ToolchainMembersDescribeThisBuild) {
  const std::string_view version = toolchainVersion();
  EXPECT_TRUE(version.starts_with("gcc ") || version.starts_with("clang ")) << version;
  EXPECT_NE(version.back(), ' ');
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(buildOS(), "linux");
  EXPECT_EQ(buildArch(), "amd64");
#endif
}

// What `git rev-parse HEAD` says of the checkout that holds this test's
// source; empty when that is not a git checkout or git cannot be run.
std::string CheckoutRevision() {
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const std::string command = "git -C '" + root.string() + "' rev-parse HEAD 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pclose(pipe) != 0) return "";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(CurrentTest, CarriesTheRevisionOfTheCheckoutItWasBuiltFrom) {
  if (!Encoded.empty()) GTEST_SKIP() << "built with a stamp";
  const std::string revision = CheckoutRevision();
  if (revision.empty()) GTEST_SKIP() << "not built from a git checkout";
  const Info info = Current();
  EXPECT_EQ(info.Provenance, "go_build_info");
  EXPECT_EQ(info.Source.Commit, revision);
  EXPECT_TRUE(info.Source.Dirty == "clean" || info.Source.Dirty == "dirty") << info.Source.Dirty;
}

}  // namespace
}  // namespace buildinfo
