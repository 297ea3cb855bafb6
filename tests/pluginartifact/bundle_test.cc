/*
 * Tests Verify, which takes a plugin package's zip bytes and an expected SHA-256 hex digest. It
 * checks the hash, the archive and entry limits, name and type rules, duplicates and prefix
 * agreement, entry open and read faults, and finally the manifest and its entrypoint. It returns
 * either a Bundle or an error wrapping ErrInvalid whose text names the broken rule. Packages are
 * made with the Build helper, mostly through Package, which adds a valid manifest.json and main.py
 * ahead of the entries under test. Verdict and RunCases reduce each archive to "ok" or the error
 * text, so table cases can compare strings.
 */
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

// Only the entrypoint varies; it is spliced into otherwise fixed JSON, so tests can point the
// manifest at any path.
std::string ManifestFor(std::string_view entrypoint) {
  return R"({"manifest_version":1,"id":"com.example.hello","version":"1.0.0",)"
         R"("host_api":{"major":1,"min_minor":0},"worker_protocol":{"major":1,"min_minor":0},)"
         R"("runtime":"python","entrypoint":")" +
         std::string(entrypoint) +
         R"(","mode":"service","session_required":false,"state_version":1,)"
         R"("subscriptions":[],"permissions":{"operations":[],"services":[]},)"
         R"("dependencies":[],"exports":[]})";
}

// Stored entry whose default content "x" is one byte, so each extra file adds a single byte to the
// expanded total.
ZipEntry File(std::string name, std::string content = "x") {
  return {.name = std::move(name), .content = std::move(content)};
}
ZipEntry ManifestEntry() { return File("manifest.json", ManifestFor("main.py")); }
ZipEntry MainEntry() { return File("main.py", "print('hello')\n"); }
// Sets a Unix host and the mode in the external attributes, so the reader takes the entry's type
// from the mode bits.
ZipEntry UnixEntry(std::string name, std::uint32_t mode) {
  return {.name = std::move(name),
          .version_made_by = testsupport::kMadeByUnix,
          .external_attributes = UnixMode(mode)};
}

// A deflated run of `n` zero bytes, built once per size: large entries are
// real data, so that a package can reach the expanded-size limit exactly.
ZipEntry Zeros(std::string name, std::uint64_t n) {
  // The static cache lasts across calls and tests, so a size near MaxExpandedBytes is allocated
  // and deflated only once. Each returned entry holds its own copy of the cached stream and CRC.
  static std::map<std::uint64_t, std::pair<std::string, std::uint32_t>> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    const std::string data(n, '\0');
    it = cache.emplace(n, std::pair{testsupport::Deflate(data), testsupport::Crc32(data)}).first;
  }
  // Content stays empty and raw_data supplies the compressed stream, with n declared as the
  // uncompressed size. The archive stays small while the entry expands to n bytes.
  return {.name = std::move(name),
          .method = 8,
          .raw_data = it->second.first,
          .crc32 = it->second.second,
          .uncompressed_size = n};
}

// "ok" or the fault's whole text, with the archive's own digest expected.
std::string Verdict(const std::string& bytes) {
  // Passing the archive's own digest makes the hash check pass, so the verdict reflects only the
  // package rules.
  platform::Result<std::unique_ptr<Bundle>> r = Verify(bytes, platform::sha256::HexDigest(bytes));
  if (r.ok()) return "ok";
  // Every refusal must wrap ErrInvalid. EXPECT rather than ASSERT lets the text still be returned
  // and compared.
  EXPECT_TRUE(platform::errors::Is(r.error(), ErrInvalid));
  return r.error().Text();
}

// A package of manifest.json and main.py followed by `more`.
std::string Package(std::vector<ZipEntry> more) {
  // manifest.json and main.py alone form a valid package, so any refusal comes from the entries in
  // `more`.
  ZipArchive z{.entries = {ManifestEntry(), MainEntry()}};
  for (ZipEntry& e : more) z.entries.push_back(std::move(e));
  return Build(z);
}

// A name of exactly `n` bytes in components of at most 200 bytes.
std::string NameOfBytes(std::size_t n) {
  // For n = 1024, the loop appends five blocks of 200 'n' plus '/' (1005 bytes) and stops because
  // 1005 + 201 is not below 1024. The last component then gets 19 bytes, or 20 for n = 1025. The
  // loop always leaves at least one byte for the tail.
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

// SCOPED_TRACE tags each mismatch with its case name, and the loop carries on through the
// remaining cases.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verdict(c.bytes), c.want);
  }
}

TEST(VerifyTest, ReturnsTheBundle) {
  const std::string bytes = Build({.entries = {
                                       File("manifest.json", ManifestFor("a/c.py")),
                                       File("b.txt"),
                                       {.name = "a/"},
                                       {.name = "a/c.py", .content = "print(1)\n", .method = 8},
                                       File("Z.py"),
                                   }});
  platform::Result<std::unique_ptr<Bundle>> r = Verify(bytes, platform::sha256::HexDigest(bytes));
  ASSERT_TRUE(r.ok()) << r.error().Text();
  // Files() lists only file entries, so the "a/" directory is absent. They are sorted bytewise,
  // which puts the upper-case "Z.py" first.
  EXPECT_EQ(r.value()->Files(),
            (std::vector<std::string>{"Z.py", "a/c.py", "b.txt", "manifest.json"}));
  EXPECT_EQ(r.value()->Manifest().Entrypoint, "a/c.py");
  EXPECT_EQ(r.value()->Manifest().ID, "com.example.hello");
}

// The manifest is decoded once per run: the bundle keeps the record Verify
// validated, every field of it, and hands out that same record on each call.
TEST(VerifyTest, KeepsTheValidatedManifest) {
  const std::string bytes = Build(
      {.entries = {File("manifest.json", std::string(runtimeprotocol::fixture::kValidManifestJSON)),
                   File("src/main.py")}});
  platform::Result<std::unique_ptr<Bundle>> r = Verify(bytes, platform::sha256::HexDigest(bytes));
  ASSERT_TRUE(r.ok()) << r.error().Text();
  const Bundle& bundle = *r.value();
  EXPECT_EQ(bundle.Manifest(), runtimeprotocol::fixture::ValidManifest());
  // Both calls return the same address, so Manifest hands out a reference to one stored record
  // rather than a fresh decode.
  EXPECT_EQ(&bundle.Manifest(), &bundle.Manifest());
}

TEST(VerifyTest, ArchiveRules) {
  // Junk between the entries and the central directory pads a valid package
  // to the exact size limit.
  ZipArchive at_limit{.entries = {ManifestEntry(), MainEntry()}};
  // The padding is the gap between MaxArchiveBytes and the unpadded build, so the padded build
  // lands exactly on the limit.
  at_limit.before_directory.assign(MaxArchiveBytes - Build(at_limit).size(), 'J');
  const std::string limit_bytes = Build(at_limit);
  ASSERT_EQ(limit_bytes.size(), static_cast<std::size_t>(MaxArchiveBytes));
  const std::string valid = Package({});
  std::string upper_digest = platform::sha256::HexDigest(valid);
  // The digest comparison is exact: an upper-case hex form of the right hash is refused like an
  // empty or wrong digest.
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_EQ(Verdict(limit_bytes), "ok");
  EXPECT_EQ(Verdict(limit_bytes + "J"), "invalid_plugin_artifact: archive_too_large");
  for (const std::string& expected :
       {upper_digest, std::string(), platform::sha256::HexDigest("other")}) {
    SCOPED_TRACE(expected);
    platform::Result<std::unique_ptr<Bundle>> r = Verify(valid, expected);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), "invalid_plugin_artifact: hash_mismatch");
  }
  // An archive with no entries still opens and is refused only for its missing manifest. A package
  // using ZIP64 records passes.
  RunCases({
      {"not an archive", "plain text, not a zip", "invalid_plugin_artifact: invalid_zip"},
      {"no entries", Build({}), "invalid_plugin_artifact: missing_manifest"},
      {"ZIP64 package",
       Build(
           {.entries = {{.name = "manifest.json", .content = ManifestFor("main.py"), .zip64 = true},
                        MainEntry()},
            .zip64_end = true}),
       "ok"},
  });
}

TEST(VerifyTest, EntryCountLimit) {
  std::vector<ZipEntry> more;
  // MaxEntries - 2 added files plus manifest.json and main.py make exactly MaxEntries entries.
  for (int i = 0; i < MaxEntries - 2; ++i) more.push_back(File(std::to_string(i) + ".txt"));
  EXPECT_EQ(Verdict(Package(more)), "ok");
  more.push_back(File("one-too-many"));
  EXPECT_EQ(Verdict(Package(more)), "invalid_plugin_artifact: too_many_entries");
}

// Besides the per-name rules, each directory prefix a name implies must agree with earlier names.
// A prefix that matches after upper-casing but not byte for byte gives case_conflict, and a prefix
// that is also a file gives path_conflict. Spelling is checked before kind, and shorter prefixes
// are checked first. An implied directory may later get its own entry, but an implied "bin" still
// clashes in case with a file "BIN".
TEST(VerifyTest, EntryNameAndTypeRules) {
  // "d" followed by 31 "/d", giving 32 components, the deepest name allowed.
  const std::string deep32 = [] {
    std::string s = "d";
    for (int i = 1; i < 32; ++i) s += "/d";
    return s;
  }();
  // A directory's trailing slash does not count toward the 1024-byte limit. Depth is checked
  // before component length and before duplicates. Unsafe types are refused even when named as
  // directories. An MS-DOS directory holding data fails the size check. Duplicates compare
  // upper-cased names: dotless i matches i, sharp s stays unlike SS, and different invalid bytes
  // collide.
  RunCases({
      // Lengths, depth and components at and past their limits.
      {"name of 1024 bytes", Package({File(NameOfBytes(1024))}), "ok"},
      {"name of 1025 bytes", Package({File(NameOfBytes(1025))}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"directory of 1025 bytes with its slash", Package({{.name = NameOfBytes(1024) + "/"}}),
       "ok"},
      {"32 parts", Package({File(deep32)}), "ok"},
      {"33 parts", Package({File(deep32 + "/d")}), "invalid_plugin_artifact: path_too_deep"},
      {"component of 255 bytes", Package({File("a/" + std::string(255, 'c'))}), "ok"},
      {"component of 256 bytes", Package({File("a/" + std::string(256, 'c'))}),
       "invalid_plugin_artifact: component_too_long"},
      {"too deep beats a long component", Package({File(deep32 + "/" + std::string(256, 'c'))}),
       "invalid_plugin_artifact: path_too_deep"},
      // Unsafe names and types.
      {"two trailing slashes", Package({{.name = "docs//"}}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"slash alone", Package({{.name = "/"}}), "invalid_plugin_artifact: unsafe_entry"},
      {"parent path", Package({File("../x")}), "invalid_plugin_artifact: unsafe_entry"},
      {"symbolic link", Package({UnixEntry("l", 0120777)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"symbolic link named as a directory", Package({UnixEntry("l/", 0120777)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"named pipe", Package({UnixEntry("p", 010644)}), "invalid_plugin_artifact: unsafe_entry"},
      {"character device", Package({UnixEntry("c", 020644)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"block device named as a directory", Package({UnixEntry("b/", 060644)}),
       "invalid_plugin_artifact: unsafe_entry"},
      {"socket", Package({UnixEntry("s", 0140644)}), "invalid_plugin_artifact: unsafe_entry"},
      {"Unix mode without type bits is a file", Package({UnixEntry("f", 0644)}), "ok"},
      {"Unix regular file named as a directory", Package({UnixEntry("d/", 0100644), File("d/x")}),
       "ok"},
      {"MS-DOS directory bit without a slash",
       Package({{.name = "d", .external_attributes = 0x10}, File("d/x")}), "ok"},
      {"MS-DOS directory declaring data",
       Package({{.name = "d", .content = "x", .external_attributes = 0x10}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      // Duplicates by upper-cased name.
      {"names differing in case", Package({File("README.md"), File("Readme.md")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"directory then file of that name", Package({{.name = "docs/"}, File("docs")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"file then directory of that name", Package({File("docs"), {.name = "docs/"}}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"invalid bytes at the same place", Package({File("a\xff"), File("a\xfe")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"dotless i upper-cases as i does", Package({File("fix"), File("f\xc4\xb1x")}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"sharp s is not SS",
       Package({File("stra\xc3\x9f"
                     "e"),
                File("STRASSE")}),
       "ok"},
      {"duplicate before depth", Package({File(deep32 + "/d"), File(deep32 + "/d")}),
       "invalid_plugin_artifact: path_too_deep"},
      // Prefix agreement: spelling first, then kind, shortest prefix first.
      {"prefix spelt differently", Package({File("Lib/a.py"), File("lib/b.py")}),
       "invalid_plugin_artifact: case_conflict"},
      {"file then directory use", Package({File("bin"), File("bin/tool")}),
       "invalid_plugin_artifact: path_conflict"},
      {"directory use then file", Package({File("bin/tool"), File("bin")}),
       "invalid_plugin_artifact: path_conflict"},
      {"implied directory then its own entry", Package({File("bin/tool"), {.name = "bin/"}}), "ok"},
      {"spelling is tested before kind", Package({File("Bin"), File("bin/tool")}),
       "invalid_plugin_artifact: case_conflict"},
      {"shorter prefix first", Package({File("a/b/c"), File("a/B/c/d"), File("A/x")}),
       "invalid_plugin_artifact: case_conflict"},
      {"deeper component spelt differently", Package({File("a/Bc/x"), File("a/bC/y")}),
       "invalid_plugin_artifact: case_conflict"},
      {"deeper component spelt differently, reverse order",
       Package({File("a/bC/y"), File("a/Bc/x")}), "invalid_plugin_artifact: case_conflict"},
      {"same spelling under a shared directory", Package({File("a/Bc/x"), File("a/Bc/y")}), "ok"},
      // An invalid byte upper-cases to three, shifting the later components.
      {"invalid bytes differing in a directory", Package({File("d\xff/a"), File("d\xfe/b")}),
       "invalid_plugin_artifact: case_conflict"},
      {"component after invalid bytes spelt differently",
       Package({File("\xff\xfe/Ab"), File("\xff\xfe/aB/c")}),
       "invalid_plugin_artifact: case_conflict"},
      {"same invalid bytes in a directory", Package({File("\xff\xfe/a"), File("\xff\xfe/b")}),
       "ok"},
      {"dotless i in a directory", Package({File("f\xc4\xb1x/a"), File("fix/b")}),
       "invalid_plugin_artifact: case_conflict"},
      {"file under a former file's path, deeper", Package({File("a/b"), File("a/b/c")}),
       "invalid_plugin_artifact: path_conflict"},
      {"directory entry then its contents", Package({{.name = "a/b/"}, File("a/b/c")}), "ok"},
      {"implied deeper directory then its own entry", Package({File("a/b/c"), {.name = "a/b/"}}),
       "ok"},
      {"implied directory is no entry name", Package({File("bin/tool"), File("BIN")}),
       "invalid_plugin_artifact: case_conflict"},
      {"directory entry met twice by prefix and name",
       Package({File("a/b/c"), {.name = "a/b/"}, {.name = "A/B/"}}),
       "invalid_plugin_artifact: duplicate_entry"},
  });
}

TEST(VerifyTest, SizeRules) {
  const std::string m = ManifestFor("main.py");
  // Pads the manifest with spaces to exactly 1048576 bytes, the 1 MiB that a top-level
  // manifest.json may reach.
  const std::string manifest_1mib = m + std::string(1048576 - m.size(), ' ');
  // rest fills the expanded-size budget exactly once manifest.json and main.py are counted.
  const std::uint64_t rest = MaxExpandedBytes - m.size() - MainEntry().content.size();
  // Data that would fail to open shows that a refused entry is never opened.
  const ZipEntry unopenable_byte{.name = "x", .content = "x", .method = 99};
  // Only the top-level manifest.json has the 1 MiB limit, and it must be a file spelt exactly. In
  // the "manifest over what remains" case, main.py's 15 bytes plus MaxExpandedBytes - 20 leave 5
  // bytes, less than the manifest needs. 1ull << 33 is 8 GiB, which only a ZIP64 field can hold.
  RunCases({
      {"manifest of exactly 1 MiB",
       Build({.entries = {File("manifest.json", manifest_1mib), MainEntry()}}), "ok"},
      {"manifest declaring one byte more",
       Build({.entries = {{.name = "manifest.json",
                           .content = manifest_1mib,
                           .uncompressed_size = 1048577},
                          MainEntry()}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"nested manifest.json takes the ordinary limit",
       Package({Zeros("docs/manifest.json", 2 << 20)}), "ok"},
      {"Manifest.json alone", Build({.entries = {File("Manifest.json", m), MainEntry()}}),
       "invalid_plugin_artifact: missing_manifest"},
      {"Manifest.json beside manifest.json", Package({File("Manifest.json", m)}),
       "invalid_plugin_artifact: duplicate_entry"},
      {"manifest.json as a directory",
       Build({.entries = {{.name = "manifest.json/"}, MainEntry()}}),
       "invalid_plugin_artifact: missing_manifest"},
      {"directory declaring a byte", Package({{.name = "d/", .uncompressed_size = 1}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"sizes adding up to the limit", Package({Zeros("big", rest)}), "ok"},
      {"one byte past the limit, refused before opening",
       Package({Zeros("big", rest), unopenable_byte}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"manifest over what remains",
       Build({.entries = {MainEntry(), Zeros("big", MaxExpandedBytes - 20), ManifestEntry()}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
      {"declared size past 32 bits",
       Package({{.name = "huge", .uncompressed_size = 1ull << 33, .zip64 = true}}),
       "invalid_plugin_artifact: expanded_size_exceeded"},
  });
}

TEST(VerifyTest, EntryOpenAndReadRules) {
  const std::string text = "print('hello')\n";
  const std::uint32_t crc = testsupport::Crc32(text);
  // Faults found when an entry is opened map to entry_open_failed, and faults found while reading
  // map to entry_corrupt. A directory passes whatever its method.
  RunCases({
      {"method other than 0 and 8", Package({{.name = "f", .content = "x", .method = 12}}),
       "invalid_plugin_artifact: entry_open_failed"},
      {"unknown method on a directory", Package({{.name = "d/", .method = 12}}), "ok"},
      {"local signature missing",
       Package({{.name = "f", .content = "x", .local_signature = 0x504b0304}}),
       "invalid_plugin_artifact: entry_open_failed"},
      {"CRC-32 wrong", Package({{.name = "f", .content = text, .crc32 = crc ^ 1}}),
       "invalid_plugin_artifact: entry_corrupt"},
      {"CRC-32 zero is not tested", Package({{.name = "f", .content = text, .crc32 = 0}}), "ok"},
      {"data longer than declared",
       Package({{.name = "f", .content = text, .method = 8, .uncompressed_size = 4}}),
       "invalid_plugin_artifact: entry_corrupt"},
      {"data shorter than declared",
       Package({{.name = "f", .content = text, .method = 8, .uncompressed_size = 40}}),
       "invalid_plugin_artifact: entry_corrupt"},
      {"data descriptors with and without signature",
       Package({{.name = "f",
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
  const std::string refused = Build({.entries = {File("manifest.json", "{}"), MainEntry()}});
  platform::Result<std::unique_ptr<Bundle>> r =
      Verify(refused, platform::sha256::HexDigest(refused));
  ASSERT_FALSE(r.ok());
  // The text joins ErrInvalid's text with the manifest fault. Wrapped keeps the two as separate
  // errors, so callers can match ErrInvalid on its own.
  EXPECT_EQ(r.error().Text(), "invalid_plugin_artifact: manifest: missing_field: manifest_version");
  ASSERT_EQ(r.error().Wrapped().size(), 2u);
  EXPECT_TRUE(r.error().Wrapped()[0].SameAs(ErrInvalid));
  EXPECT_EQ(r.error().Wrapped()[1].Text(), "missing_field: manifest_version");

  // The entrypoint must name a file entry spelt exactly as in the manifest. A directory of that
  // name, or a name differing in case, counts as missing.
  RunCases({
      {"entrypoint missing", Build({.entries = {ManifestEntry()}}),
       "invalid_plugin_artifact: missing_entrypoint"},
      {"entrypoint names a directory",
       Build({.entries = {ManifestEntry(), {.name = "main.py/"}, File("main.py/x")}}),
       "invalid_plugin_artifact: missing_entrypoint"},
      {"entrypoint differs in case", Build({.entries = {ManifestEntry(), File("Main.py")}}),
       "invalid_plugin_artifact: missing_entrypoint"},
  });
}

}  // namespace
}  // namespace pluginartifact
