/*
 * Tests buildinfo's read, which builds an Info record from a build stamp (standard base64 of a
 * JSON text fixed into the executable) or from recorded version-control settings, and also tests
 * the record's JSON form and Current. Stamp turns readable JSON into the encoded input. Expected
 * fills a whole Info from the few members a Want names, taking schema version 1 and the toolchain,
 * OS and architecture from the build itself. Each table case runs read and compares whole records,
 * with PrintTo making a mismatch readable. CurrentTest asks git for the checkout's revision and
 * compares it with what Current reports when no stamp was built in.
 */
#include "pkg/buildinfo/buildinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "internal/platform/json/json.h"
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

// Forty lowercase hex digits, a revision length both the settings and the stamp accept; kCommit64
// extends it to 64, the other accepted length.
const std::string kCommit = "0123456789abcdef0123456789abcdef01234567";
const std::string kCommit64 = kCommit + "0123456789abcdef01234567";
// Sixty-four lowercase hex digits, a digest the bundled hash members keep; the cases show
// upper-case and 63-digit ones replaced by "unknown".
const std::string kDigest = "89abcdef0123456789abcdef0123456789abcdef0123456789abcdef01234567";

// The stamp for a JSON text: its standard base64 form.
std::string Stamp(std::string_view bytes) {
  // Stamp always pads to a multiple of four characters; the unpadded literal in the "not base64"
  // case is refused.
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each group of three input bytes becomes four characters; e.g. "Ma" gives bits 0x4D6100, whose
  // six-bit values 19, 22 and 4 map to "TWE", followed by one '='.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Only the last group can be short, holding one or two bytes.
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned bits = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      // Missing bytes shift in as zero, so the group still fills 24 bits and the real bytes sit in
      // the top positions.
      bits = bits << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      // n bytes carry 8n bits, which need n+1 characters (j <= n); the rest of the four positions
      // become '='.
      out.push_back(j <= n ? kAlphabet[bits >> (18 - 6 * j) & 63] : '=');
    }
  }
  return out;
}

// The members a case expects; the rest of the record is always the starting one.
struct Want {
  std::string provenance = "unknown";
  std::string product = "unknown";
  std::string commit = "unknown";
  std::string dirty = "unknown";
  std::string built_at = "unknown";
  std::string sdk = "unknown";
  std::string tasks = "unknown";
};

// Only the members a read can vary come from `want`; toolchain, OS and architecture are those this
// test binary was built with, so the expectations hold on any compiler or platform.
Info Expected(const Want& want) {
  Info info;
  info.SchemaVersion = 1;
  info.ProductVersion = want.product;
  info.Provenance = want.provenance;
  info.Source = {want.commit, want.dirty};
  info.BuiltAt = want.built_at;
  info.ToolchainVersion = ToolchainVersion();
  info.BuildOS = BuildOs();
  info.BuildArch = BuildArch();
  info.BundledSDKHash = want.sdk;
  info.BundledTasksHash = want.tasks;
  return info;
}

// `settings` is what the build recorded, std::nullopt when nothing was; an empty `encoded` means
// no stamp; `want` names only members that differ from "unknown".
struct Case {
  std::string name;
  std::string encoded;  // the stamp as fixed into the executable
  Settings settings;
  Want want;
};

using Pairs = Settings::value_type;

TEST(ReadTest, FromRecordedSettings) {
  // These cases expect a revision to count only as 40 or 64 lowercase hex digits with nothing
  // after them, and only then are the commit kept and provenance go_build_info. vcs.modified
  // "true" gives dirty and "false" clean, "TRUE" leaves unknown, and it is read even when the
  // revision is refused. vcs.time and unrelated keys change nothing.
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
  // SCOPED_TRACE adds the case name to any failure, since all cases share one EXPECT_EQ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.encoded, c.settings), Expected(c.want));
  }
}

// With a stamp, a string member of the wrong form stays unknown without refusing the stamp: a
// commit not 40 or 64 lowercase hex, dirty other than clean or dirty, a bad digest, or an
// unparseable built_at. built_at becomes UTC whole seconds, e.g. 01:08:09.987654+02:00 becomes
// 23:08:09Z of the day before, and a result past year 9999 stays unknown.
TEST(ReadTest, FromStamp) {
  // Settings that alone would give go_build_info; the cases that pass them show that the stamp,
  // valid or not, decides the whole record.
  const Pairs revision{{"vcs.revision", kCommit}, {"vcs.modified", "false"}};
  // A refused stamp leaves every member unknown except the provenance.
  const Want invalid{.provenance = "invalid_build_stamp"};
  // A stamp accepted with no usable member besides schema_version.
  const Want bare{.provenance = "package_build"};
  // A stamp is refused unless it is padded base64 of exactly one JSON object whose schema_version
  // is the integer 1, or when a member has the wrong JSON type, such as a numeric goos or a string
  // source. Keys match regardless of case. goos, goarch, go_version and provenance in the stamp
  // are not copied, and a repeated source is merged member by member.
  const Case cases[] = {
      {"full stamp",
       Stamp(
           R"({"schema_version":1,"product_version":"1.4.2","source":{"commit":")" + kCommit +
           R"(","dirty":"clean"},"goos":"linux","goarch":"amd64","built_at":"2024-05-06T07:08:09Z",)"
           R"("bundled_sdk_sha256":")" +
           kDigest + R"(","bundled_tasks_sha256":")" + kDigest + R"("})"),
       revision,
       {.provenance = "package_build",
        .product = "1.4.2",
        .commit = kCommit,
        .dirty = "clean",
        .built_at = "2024-05-06T07:08:09Z",
        .sdk = kDigest,
        .tasks = kDigest}},
      // A stamp that is there is never completed from the settings.
      {"only schema_version", Stamp(R"({"schema_version":1})"), revision, bare},
      {"not base64", "eyJzY2hlbWFfdmVyc2lvbiI6MX0", revision, invalid},
      {"base64 with a line break", "eyJzY2hl\nbWFfdmVyc2lvbiI6MX0=", revision, invalid},
      {"malformed JSON", Stamp(R"({"schema_version":1,)"), revision, invalid},
      {"data after the object", Stamp(R"({"schema_version":1} {})"), std::nullopt, invalid},
      {"not an object", Stamp(R"([1])"), std::nullopt, invalid},
      {"schema_version 2", Stamp(R"({"schema_version":2})"), std::nullopt, invalid},
      {"schema_version missing", Stamp(R"({"product_version":"1.0.0"})"), std::nullopt, invalid},
      {"schema_version null", Stamp(R"({"schema_version":null})"), std::nullopt, invalid},
      {"schema_version 1.0", Stamp(R"({"schema_version":1.0})"), std::nullopt, invalid},
      {"schema_version as text", Stamp(R"({"schema_version":"1"})"), std::nullopt, invalid},
      {"capitalised key",
       Stamp(R"({"SCHEMA_VERSION":1,"Product_Version":"2.0.0"})"),
       std::nullopt,
       {.provenance = "package_build", .product = "2.0.0"}},
      {"goos as a number", Stamp(R"({"schema_version":1,"goos":7})"), std::nullopt, invalid},
      {"source as text", Stamp(R"({"schema_version":1,"source":"x"})"), std::nullopt, invalid},
      {"unused members as text are ignored",
       Stamp(R"({"schema_version":1,"goos":"plan9","goarch":"mips","go_version":"go1.0",)"
             R"("provenance":"go_build_info","extra":[1,{"a":null}]})"),
       std::nullopt, bare},
      {"repeated source read member by member",
       Stamp(R"({"schema_version":1,"source":{"commit":")" + kCommit +
             R"("},"source":{"dirty":"dirty"},"product_version":null})"),
       std::nullopt,
       {.provenance = "package_build", .commit = kCommit, .dirty = "dirty"}},
      {"built_at with offset and fraction",
       Stamp(R"({"schema_version":1,"built_at":"2024-05-06T01:08:09.987654+02:00"})"),
       std::nullopt,
       {.provenance = "package_build", .built_at = "2024-05-05T23:08:09Z"}},
      {"built_at unparseable", Stamp(R"({"schema_version":1,"built_at":"2024-05-06 07:08:09Z"})"),
       std::nullopt, bare},
      {"built_at past year 9999 in UTC",
       Stamp(R"({"schema_version":1,"built_at":"9999-12-31T23:00:00-02:00"})"), std::nullopt, bare},
      {"commit of 64 digits",
       Stamp(R"({"schema_version":1,"source":{"commit":")" + kCommit64 + R"(","dirty":"Dirty"}})"),
       std::nullopt,
       {.provenance = "package_build", .commit = kCommit64}},
      {"commit of 41 digits",
       Stamp(R"({"schema_version":1,"source":{"commit":")" + kCommit + R"(0","dirty":"clean"}})"),
       std::nullopt,
       {.provenance = "package_build", .dirty = "clean"}},
      {"upper-case commit",
       Stamp(
           R"({"schema_version":1,"source":{"commit":"0123456789ABCDEF0123456789ABCDEF01234567"}})"),
       std::nullopt, bare},
      {"upper-case and short digests",
       Stamp(
           R"({"schema_version":1,"bundled_sdk_sha256":"89ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF01234567",)"
           R"("bundled_tasks_sha256":")" +
           kDigest.substr(1) + R"("})"),
       std::nullopt, bare},
      {"one digest good, the other not",
       Stamp(R"({"schema_version":1,"bundled_sdk_sha256":"x","bundled_tasks_sha256":")" + kDigest +
             R"("})"),
       std::nullopt,
       {.provenance = "package_build", .tasks = kDigest}},
      {"product_version copied as it is",
       Stamp(R"({"schema_version":1,"product_version":"nightly build 7"})"),
       std::nullopt,
       {.provenance = "package_build", .product = "nightly build 7"}},
      {"product_version unknown", Stamp(R"({"schema_version":1,"product_version":"unknown"})"),
       std::nullopt, bare},
      {"product_version empty", Stamp(R"({"schema_version":1,"product_version":""})"), std::nullopt,
       bare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.encoded, c.settings), Expected(c.want));
  }
}

// The -version line: every key in its fixed order, none left out even when empty.
TEST(InfoTest, WritesEveryMemberInOrder) {
  // Fixed toolchain, OS and architecture values make the expected text independent of the compiler
  // that built the test.
  Info info = Expected({.provenance = "go_build_info", .commit = kCommit, .dirty = "clean"});
  info.ToolchainVersion = "gcc 12.2.0";
  info.BuildOS = "linux";
  info.BuildArch = "amd64";
  // Keys follow the record's serialised order, not the order Expected assigns, and
  // ToolchainVersion is written under the key go_version.
  EXPECT_EQ(platform::json::Marshal(info),
            R"({"schema_version":1,"product_version":"unknown","provenance":"go_build_info",)"
            R"("source":{"commit":")" +
                kCommit +
                R"(","dirty":"clean"},"built_at":"unknown",)"
                R"("go_version":"gcc 12.2.0","goos":"linux","goarch":"amd64",)"
                R"("bundled_sdk_sha256":"unknown","bundled_tasks_sha256":"unknown"})");
  // A default record still writes every key, as 0 and empty strings.
  EXPECT_EQ(platform::json::Marshal(Info{}),
            R"({"schema_version":0,"product_version":"","provenance":"",)"
            R"("source":{"commit":"","dirty":""},"built_at":"","go_version":"","goos":"",)"
            R"("goarch":"","bundled_sdk_sha256":"","bundled_tasks_sha256":""})");
}

TEST(ReadTest, ToolchainMembersDescribeThisBuild) {
  const std::string_view version = ToolchainVersion();
  // The version text names the compiler family and has no trailing space.
  EXPECT_TRUE(version.starts_with("gcc ") || version.starts_with("clang ")) << version;
  EXPECT_NE(version.back(), ' ');
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(BuildOs(), "linux");
  EXPECT_EQ(BuildArch(), "amd64");
#endif
}

// What `git rev-parse HEAD` says of the checkout whose top is this test's
// source tree; empty when the tree is not the top of a git checkout (it may sit
// inside some other one) or git cannot be run.
std::string CheckoutRevision() {
  // The source file's own directory is tests/buildinfo, so two more steps up reach the tree's top.
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  // One git call prints two lines, the checkout's top directory and then HEAD's revision; stderr
  // is discarded so a failed call prints nothing into the test output.
  const std::string command =
      "git -C '" + root.string() + "' rev-parse --show-toplevel HEAD 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  // A nonzero exit from git, such as outside any checkout, yields empty.
  if (pclose(pipe) != 0) return "";
  const std::size_t top_end = out.find('\n');
  // No line break means git did not print both lines.
  if (top_end == std::string::npos) return "";
  std::error_code error;
  // equivalent compares the directories on disk, so a tree nested in another checkout, whose top
  // lies higher, is rejected; with the error_code overload a failure to compare also counts as not
  // equivalent.
  if (!std::filesystem::equivalent(out.substr(0, top_end), root, error)) return "";
  // Everything after the first line is the revision; the loop below strips its trailing newline.
  std::string revision = out.substr(top_end + 1);
  while (!revision.empty() && revision.back() == '\n') revision.pop_back();
  return revision;
}

TEST(CurrentTest, CarriesTheRevisionOfTheCheckoutItWasBuiltFrom) {
  // A built-in stamp decides the record instead of the recorded settings, so the checkout revision
  // would not match it.
  if (!Encoded.empty()) GTEST_SKIP() << "built with a stamp";
  const std::string revision = CheckoutRevision();
  if (revision.empty()) GTEST_SKIP() << "not built from a git checkout";
  const Info info = Current();
  // Without a stamp and with a valid revision recorded, provenance comes from the settings.
  EXPECT_EQ(info.Provenance, "go_build_info");
  EXPECT_EQ(info.Source.Commit, revision);
  // Whether the tree had changes is not known here, so either known value passes.
  EXPECT_TRUE(info.Source.Dirty == "clean" || info.Source.Dirty == "dirty") << info.Source.Dirty;
}

}  // namespace
}  // namespace buildinfo
