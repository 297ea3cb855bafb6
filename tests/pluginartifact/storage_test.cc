// The bundle keeps every file in one buffer sized before the first entry is
// read, and the command hands Verify the digest it has already computed.
#include <gtest/gtest.h>

#include <string>

#include "internal/platform/sha256/sha256.h"
#include "internal/pluginartifact/bundle.h"
#include "tests/support/zip_builder.h"

namespace pluginartifact {
namespace {

const std::string kManifest =
    R"({"manifest_version":1,"id":"com.example.stored","version":"1.0.0",)"
    R"("host_api":{"major":1,"min_minor":0},"worker_protocol":{"major":1,"min_minor":0},)"
    R"("runtime":"python","entrypoint":"main.py","mode":"service","session_required":false,)"
    R"("state_version":1,"subscriptions":[],"permissions":{"operations":[],"services":[]},)"
    R"("dependencies":[],"exports":[]})";

// manifest.json between entries of both methods, with an empty file and a
// directory among them: each file must keep its own bytes in the shared buffer.
std::string MixedPackage() {
  return testsupport::Build({.entries = {
                                 {.name = "a.txt", .content = std::string(5000, 'a'), .method = 8},
                                 {.name = "empty"},
                                 {.name = "d/"},
                                 {.name = "manifest.json", .content = kManifest, .method = 8},
                                 {.name = "main.py", .content = "print(1)\n"},
                                 {.name = "d/b.bin", .content = std::string(3000, 'b')},
                             }});
}

TEST(BundleStorageTest, EachFileKeepsItsBytes) {
  const std::string bytes = MixedPackage();
  auto r = Verify(bytes, platform::sha256::HexDigest(bytes));
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_EQ(r.value()->Manifest().ID, "com.example.stored");
  EXPECT_EQ(r.value()->Files(),
            (std::vector<std::string>{"a.txt", "d/b.bin", "empty", "main.py", "manifest.json"}));
}

TEST(VerifyHashedTest, TrustsTheGivenDigest) {
  const std::string bytes = MixedPackage();
  const std::string digest = platform::sha256::HexDigest(bytes);
  const std::string other(64, '0');
  struct Case {
    const char* name;
    std::string expected;
    std::string digest;
    std::string want;
  };
  for (const Case& c : {
           Case{"digest and expected agree", digest, digest, "ok"},
           Case{"given digest differs from expected", digest, other,
                "invalid_plugin_artifact: hash_mismatch"},
           Case{"expected in upper case", std::string(64, 'A'), digest,
                "invalid_plugin_artifact: hash_mismatch"},
       }) {
    SCOPED_TRACE(c.name);
    auto r = VerifyHashed(bytes, c.expected, c.digest);
    EXPECT_EQ(r.ok() ? "ok" : r.error().Text(), c.want);
  }
}

}  // namespace
}  // namespace pluginartifact
