#include "internal/pluginartifact/bundle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "internal/platform/sha256/sha256.h"
#include "tests/runtimeprotocol/manifest_fixture.h"
#include "tests/support/zip_builder.h"

namespace pluginartifact {
namespace {

using testsupport::Build;
using testsupport::UnixMode;
using testsupport::ZipArchive;
using testsupport::ZipEntry;

std::string manifestFor(std::string_view entrypoint) {
  return R"({"manifest_version":1,"id":"com.example.hello","version":"1.0.0",)"
         R"("host_api":{"major":1,"min_minor":0},"worker_protocol":{"major":1,"min_minor":0},)"
         R"("runtime":"python","entrypoint":")" +
         std::string(entrypoint) +
         R"(","mode":"service","session_required":false,"state_version":1,)"
         R"("subscriptions":[],"permissions":{"operations":[],"services":[]},)"
         R"("dependencies":[],"exports":[]})";
}

ZipEntry file(std::string name, std::string content = "x") {
  return {.name = std::move(name), .content = std::move(content)};
}
ZipEntry manifestEntry() { return file("manifest.json", manifestFor("main.py")); }
ZipEntry mainEntry() { return file("main.py", "print('hello')\n"); }
ZipEntry unixEntry(std::string name, std::uint32_t mode) {
  return {.name = std::move(name),
          .version_made_by = testsupport::kMadeByUnix,
          .external_attributes = UnixMode(mode)};
}

// A deflated run of `n` zero bytes, built once per size: large entries are
// real data, so that a package can reach the expanded-size limit exactly.
ZipEntry zeros(std::string name, std::uint64_t n) {
  static std::map<std::uint64_t, std::pair<std::string, std::uint32_t>> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    const std::string data(n, '\0');
    it = cache.emplace(n, std::pair{testsupport::Deflate(data), testsupport::Crc32(data)}).first;
  }
  return {.name = std::move(name),
          .method = 8,
          .raw_data = it->second.first,
          .crc32 = it->second.second,
          .uncompressed_size = n};
}

// "ok" or the fault's whole text, with the archive's own digest expected.
std::string verify(const std::string& bytes) {
  platform::Result<std::unique_ptr<Bundle>> r = Verify(bytes, platform::sha256::HexDigest(bytes));
  if (r.ok()) return "ok";
  EXPECT_TRUE(platform::errors::Is(r.error(), ErrInvalid));
  return r.error().Text();
}

// A package of manifest.json and main.py followed by `more`.
std::string package(std::vector<ZipEntry> more) {
  ZipArchive z{.entries = {manifestEntry(), mainEntry()}};
  for (ZipEntry& e : more) z.entries.push_back(std::move(e));
  return Build(z);
}

// A name of exactly `n` bytes in components of at most 200 bytes.
std::string nameOfBytes(std::size_t n) {
  std::string s;
  while (s.size() + 201 < n) s.append(200, 'n').push_back('/');
  s.append(n - s.size(), 'n');
  return s;
}

struct Case {
  std::string name;
  std::string bytes;
  std::string want;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify(c.bytes), c.want);
  }
}

TEST(VerifyTest, ReturnsTheBundle) {
  const std::string bytes = Build({.entries = {
                                       file("manifest.json", manifestFor("a/c.py")),
                                       file("b.txt"),
                                       {.name = "a/"},
                                       {.name = "a/c.py", .content = "print(1)\n", .method = 8},
                                       file("Z.py"),
                                   }});
  platform::Result<std::unique_ptr<Bundle>> r = Verify(bytes, platform::sha256::HexDigest(bytes));
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_EQ(r.value()->Files(),
            (std::vector<std::string>{"Z.py", "a/c.py", "b.txt", "manifest.json"}));
  EXPECT_EQ(r.value()->Manifest().Entrypoint, "a/c.py");
  EXPECT_EQ(r.value()->Manifest().ID, "com.example.hello");
}

// The manifest is decoded once per run: the bundle keeps the record Verify
// validated, every field of it, and hands out that same record on each call.
TEST(VerifyTest, KeepsTheValidatedManifest) {
  const std::string bytes = Build(
      {.entries = {file("manifest.json", std::string(runtimeprotocol::fixture::kValidManifestJSON)),
                   file("src/main.py")}});
  platform::Result<std::unique_ptr<Bundle>> r = Verify(bytes, platform::sha256::HexDigest(bytes));
  ASSERT_TRUE(r.ok()) << r.error().Text();
  const Bundle& bundle = *r.value();
  EXPECT_EQ(bundle.Manifest(), runtimeprotocol::fixture::ValidManifest());
  EXPECT_EQ(&bundle.Manifest(), &bundle.Manifest());
}

TEST(VerifyTest, ArchiveRules) {
  // Junk between the entries and the central directory pads a valid package
  // to the exact size limit.
  ZipArchive at_limit{.entries = {manifestEntry(), mainEntry()}};
  at_limit.before_directory.assign(MaxArchiveBytes - Build(at_limit).size(), 'J');
  const std::string limit_bytes = Build(at_limit);
  ASSERT_EQ(limit_bytes.size(), static_cast<std::size_t>(MaxArchiveBytes));
  const std::string valid = package({});
  std::string upper_digest = platform::sha256::HexDigest(valid);
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_EQ(verify(limit_bytes), "ok");
  EXPECT_EQ(verify(limit_bytes + "J"), "invalid_plugin_artifact: archive_too_large");
  for (const std::string& expected :
       {upper_digest, std::string(), platform::sha256::HexDigest("other")}) {
    SCOPED_TRACE(expected);
    platform::Result<std::unique_ptr<Bundle>> r = Verify(valid, expected);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), "invalid_plugin_artifact: hash_mismatch");
  }
  runCases({
      {"not an archive", "plain text, not a zip", "invalid_plugin_artifact: invalid_zip"},
      {"no entries", Build({}), "invalid_plugin_artifact: missing_manifest"},
      {"ZIP64 package",
       Build(
           {.entries = {{.name = "manifest.json", .content = manifestFor("main.py"), .zip64 = true},
                        mainEntry()},
            .zip64_end = true}),
       "ok"},
  });
}

TEST(VerifyTest, EntryCountLimit) {
  std::vector<ZipEntry> more;
  for (int i = 0; i < MaxEntries - 2; ++i) more.push_back(file(std::to_string(i) + ".txt"));
  EXPECT_EQ(verify(package(more)), "ok");
  more.push_back(file("one-too-many"));
  EXPECT_EQ(verify(package(more)), "invalid_plugin_artifact: too_many_entries");
}

TEST(VerifyTest, EntryNameAndTypeRules) {
  const std::string deep32 = [] {
    std::string s = "d";
    for (int i = 1; i < 32; ++i) s += "/d";
    return s;
  }();
  runCases({
      // Lengths, depth and components at and past their limits.
      {"name of 1024 bytes", package({file(nameOfBytes(1024))}), "ok"},
      {"name of 1025 bytes", package({file(nameOfBytes(1025))}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"directory of 1025 bytes with its slash", package({{.name = nameOfBytes(1024) + "/"}}),
       "ok"},
      {"32 parts", package({file(deep32)}), "ok"},
      {"33 parts", package({file(deep32 + "/d")}), "invalid_plugin_artifact: path_too_deep"},
      {"component of 255 bytes", package({file("a/" + std::string(255, 'c'))}), "ok"},
      {"component of 256 bytes", package({file("a/" + std::string(256, 'c'))}),
       "invalid_plugin_artifact: component_too_long"},
      {"too deep beats a long component", package({file(deep32 + "/" + std::string(256, 'c'))}),
       "invalid_plugin_artifact: path_too_deep"},
      // Unsafe names and types.
      {"two trailing slashes", package({{.name = "docs//"}}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"slash alone", package({{.name = "/"}}), "invalid_plugin_artifact: unsafe_entry"},
      {"parent path", package({file("../x")}), "invalid_plugin_artifact: unsafe_entry"},
      {"symbolic link", package({unixEntry("l", 0120777)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"symbolic link named as a directory", package({unixEntry("l/", 0120777)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"named pipe", package({unixEntry("p", 010644)}), "invalid_plugin_artifact: unsafe_entry"},
      {"character device", package({unixEntry("c", 020644)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"block device named as a directory", package({unixEntry("b/", 060644)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"socket", package({unixEntry("s", 0140644)}), "invalid_plugin_artifact: unsafe_entry"},
      {"Unix mode without type bits is a file", package({unixEntry("f", 0644)}), "ok"},
      {"Unix regular file named as a directory", package({unixEntry("d/", 0100644), file("d/x")}),
       "ok"},
      {"MS-DOS directory bit without a slash",
       package({{.name = "d", .external_attributes = 0x10}, file("d/x")}), "ok"},
      {"MS-DOS directory declaring data",
       package({{.name = "d", .content = "x", .external_attributes = 0x10}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      // Duplicates by upper-cased name.
      {"names differing in case", package({file("README.md"), file("Readme.md")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"directory then file of that name", package({{.name = "docs/"}, file("docs")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"file then directory of that name", package({file("docs"), {.name = "docs/"}}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"invalid bytes at the same place", package({file("a\xff"), file("a\xfe")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"dotless i upper-cases as i does", package({file("fix"), file("f\xc4\xb1x")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"sharp s is not SS",
       package({file("stra\xc3\x9f"
                     "e"),
                file("STRASSE")}),
       "ok"},
      {"duplicate before depth", package({file(deep32 + "/d"), file(deep32 + "/d")}),
       "invalid_plugin_artifact: path_too_deep"},
      // Prefix agreement: spelling first, then kind, shortest prefix first.
      {"prefix spelt differently", package({file("Lib/a.py"), file("lib/b.py")}),
       "invalid_plugin_artifact: case_conflict"},
      {"file then directory use", package({file("bin"), file("bin/tool")}),
       "invalid_plugin_artifact: path_conflict"},
      {"directory use then file", package({file("bin/tool"), file("bin")}),
       "invalid_plugin_artifact: path_conflict"},
      {"implied directory then its own entry", package({file("bin/tool"), {.name = "bin/"}}), "ok"},
      {"spelling is tested before kind", package({file("Bin"), file("bin/tool")}),
       "invalid_plugin_artifact: case_conflict"},
      {"shorter prefix first", package({file("a/b/c"), file("a/B/c/d"), file("A/x")}),
       "invalid_plugin_artifact: case_conflict"},
      {"deeper component spelt differently", package({file("a/Bc/x"), file("a/bC/y")}),
       "invalid_plugin_artifact: case_conflict"},
      {"deeper component spelt differently, reverse order",
       package({file("a/bC/y"), file("a/Bc/x")}), "invalid_plugin_artifact: case_conflict"},
      {"same spelling under a shared directory", package({file("a/Bc/x"), file("a/Bc/y")}), "ok"},
      // An invalid byte upper-cases to three, shifting the later components.
      {"invalid bytes differing in a directory", package({file("d\xff/a"), file("d\xfe/b")}),
       "invalid_plugin_artifact: case_conflict"},
      {"component after invalid bytes spelt differently",
       package({file("\xff\xfe/Ab"), file("\xff\xfe/aB/c")}),
       "invalid_plugin_artifact: case_conflict"},
      {"same invalid bytes in a directory", package({file("\xff\xfe/a"), file("\xff\xfe/b")}),
       "ok"},
      {"dotless i in a directory", package({file("f\xc4\xb1x/a"), file("fix/b")}),
       "invalid_plugin_artifact: case_conflict"},
      {"file under a former file's path, deeper", package({file("a/b"), file("a/b/c")}),
       "invalid_plugin_artifact: path_conflict"},
      {"directory entry then its contents", package({{.name = "a/b/"}, file("a/b/c")}), "ok"},
      {"implied deeper directory then its own entry", package({file("a/b/c"), {.name = "a/b/"}}),
       "ok"},
      {"implied directory is no entry name", package({file("bin/tool"), file("BIN")}),
       "invalid_plugin_artifact: case_conflict"},
      {"directory entry met twice by prefix and name",
       package({file("a/b/c"), {.name = "a/b/"}, {.name = "A/B/"}}),
       "invalid_plugin_artifact: duplicate_entry"},
  });
}

TEST(VerifyTest, SizeRules) {
  const std::string m = manifestFor("main.py");
  const std::string manifest_1mib = m + std::string(1048576 - m.size(), ' ');
  const std::uint64_t rest = MaxExpandedBytes - m.size() - mainEntry().content.size();
  // Data that would fail to open shows that a refused entry is never opened.
  const ZipEntry unopenable_byte{.name = "x", .content = "x", .method = 99};
  runCases({
      {"manifest of exactly 1 MiB",
       Build({.entries = {file("manifest.json", manifest_1mib), mainEntry()}}), "ok"},
      {"manifest declaring one byte more",
       Build({.entries = {{.name = "manifest.json",
                           .content = manifest_1mib,
                           .uncompressed_size = 1048577},
                          mainEntry()}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"nested manifest.json takes the ordinary limit",
       package({zeros("docs/manifest.json", 2 << 20)}), "ok"},
      {"Manifest.json alone", Build({.entries = {file("Manifest.json", m), mainEntry()}}),
       "invalid_plugin_artifact: missing_manifest"},
      {"Manifest.json beside manifest.json", package({file("Manifest.json", m)}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"manifest.json as a directory",
       Build({.entries = {{.name = "manifest.json/"}, mainEntry()}}),
       "invalid_plugin_artifact: missing_manifest"},
      {"directory declaring a byte", package({{.name = "d/", .uncompressed_size = 1}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"sizes adding up to the limit", package({zeros("big", rest)}), "ok"},
      {"one byte past the limit, refused before opening",
       package({zeros("big", rest), unopenable_byte}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"manifest over what remains",
       Build({.entries = {mainEntry(), zeros("big", MaxExpandedBytes - 20), manifestEntry()}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"declared size past 32 bits",
       package({{.name = "huge", .uncompressed_size = 1ull << 33, .zip64 = true}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
  });
}

TEST(VerifyTest, EntryOpenAndReadRules) {
  const std::string text = "print('hello')\n";
  const std::uint32_t crc = testsupport::Crc32(text);
  runCases({
      {"method other than 0 and 8", package({{.name = "f", .content = "x", .method = 12}}),
       "invalid_plugin_artifact: entry_open_failed"},
      {"unknown method on a directory", package({{.name = "d/", .method = 12}}), "ok"},
      {"local signature missing",
       package({{.name = "f", .content = "x", .local_signature = 0x504b0304}}),
       "invalid_plugin_artifact: entry_open_failed"},
      {"CRC-32 wrong", package({{.name = "f", .content = text, .crc32 = crc ^ 1}}),
       "invalid_plugin_artifact: entry_corrupt"},
      {"CRC-32 zero is not tested", package({{.name = "f", .content = text, .crc32 = 0}}), "ok"},
      {"data longer than declared",
       package({{.name = "f", .content = text, .method = 8, .uncompressed_size = 4}}),
       "invalid_plugin_artifact: entry_corrupt"},
      {"data shorter than declared",
       package({{.name = "f", .content = text, .method = 8, .uncompressed_size = 40}}),
       "invalid_plugin_artifact: entry_corrupt"},
      {"data descriptors with and without signature",
       package({{.name = "f",
                 .content = text,
                 .method = 8,
                 .descriptor = testsupport::Descriptor::kWithSignature},
                {.name = "g",
                 .content = text,
                 .descriptor = testsupport::Descriptor::kWithoutSignature}}),
       "ok"},
  });
}

TEST(VerifyTest, ManifestAndEntrypointRules) {
  const std::string refused = Build({.entries = {file("manifest.json", "{}"), mainEntry()}});
  platform::Result<std::unique_ptr<Bundle>> r =
      Verify(refused, platform::sha256::HexDigest(refused));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "invalid_plugin_artifact: manifest: missing_field: manifest_version");
  ASSERT_EQ(r.error().Wrapped().size(), 2u);
  EXPECT_TRUE(r.error().Wrapped()[0].SameAs(ErrInvalid));
  EXPECT_EQ(r.error().Wrapped()[1].Text(), "missing_field: manifest_version");

  runCases({
      {"entrypoint missing", Build({.entries = {manifestEntry()}}),
       "invalid_plugin_artifact: missing_entrypoint"},
      {"entrypoint names a directory",
       Build({.entries = {manifestEntry(), {.name = "main.py/"}, file("main.py/x")}}),
       "invalid_plugin_artifact: missing_entrypoint"},
      {"entrypoint differs in case", Build({.entries = {manifestEntry(), file("Main.py")}}),
       "invalid_plugin_artifact: missing_entrypoint"},
  });
}

}  // namespace
}  // namespace pluginartifact
