// Writes the seed corpus of every fuzz target: seeds/<target>/<name> under the
// directory given as the only argument. Seeds come from the project's own
// fixtures and test ZIP builder, so none is kept in the tree as an opaque blob.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/runtimeprotocol/manifest_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using runtimeprotocol::fixture::kMinimalManifestJSON;
using runtimeprotocol::fixture::kValidManifestJSON;
using testsupport::ZipArchive;
using testsupport::ZipEntry;

// Output directory, set by main before any Write. Every seed lands at root/target/name.
fs::path root;

// Creates the target's directory as needed and truncates any earlier file of the same name, so
// rerunning rewrites the corpus in place.
void Write(std::string_view target, std::string_view name, std::string_view bytes) {
  const fs::path dir = root / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), bytes.size());
}

// Arguments of the command-line targets: one NUL byte ends each.
std::string Args(std::initializer_list<std::string_view> args) {
  // Ends every argument with a NUL, the last one included; SplitArgs then reads the same list
  // back. For example, {"a","b"} gives "a\0b\0", which splits into "a" and "b" with no empty third
  // argument.
  std::string out;
  for (std::string_view a : args) {
    out.append(a);
    out.push_back('\0');
  }
  return out;
}

// The first four are well-formed schemas. The rest each carry one odd keyword: a null property, a
// string bound, an unclosed group, or properties given as an array.
const char* const kSchemas[] = {
    R"({"type":"string"})",
    R"({"type":"object","properties":{"a":{"type":"integer","minimum":-1,"maximum":1e3}},"required":["a"],"additionalProperties":false})",
    R"({"type":"array","items":{"type":"array","items":{"type":"number","minimum":0.5,"maximum":0.5}}})",
    R"({"type":"string","pattern":"^[a-z](?:x|y)+$","enum":["ax",1,null,true,{"k":[1.0]}]})",
    R"({"type":"object","properties":{"x":null}})",
    R"({"type":"integer","minimum":"1"})",
    R"({"type":"string","pattern":"(a"})",
    R"({"type":"object","properties":[]})",
};

// Both fixtures, the bare "null" document, and the minimal manifest with "mode" respelled "Mode",
// a key that differs only in case.
void ManifestSeeds(std::string_view target) {
  Write(target, "valid", kValidManifestJSON);
  Write(target, "minimal", kMinimalManifestJSON);
  Write(target, "null", "null");
  Write(target, "unknown-key",
        runtimeprotocol::fixture::Replaced(kMinimalManifestJSON, "\"mode\"", "\"Mode\""));
}

// Method 0 (stored) unless 8 (deflate) is passed.
ZipEntry File(std::string name, std::string content, std::uint16_t method = 0) {
  ZipEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  e.method = method;
  return e;
}

void ArchiveSeeds() {
  const std::string manifest(kValidManifestJSON);
  const std::string code = "print('hello')\n";
  ZipArchive plain;
  plain.entries = {File("manifest.json", manifest), File("src/main.py", code)};
  Write("verify", "stored", testsupport::Build(plain));

  ZipArchive deflated;
  deflated.entries = {File("src/", ""), File("manifest.json", manifest, 8),
                      File("src/main.py", code, 8)};
  // Entry 0 is the "src/" directory entry; the Unix made-by value and mode 040755 mark it as a
  // directory.
  deflated.entries[0].version_made_by = testsupport::kMadeByUnix;
  deflated.entries[0].external_attributes = testsupport::UnixMode(0040755);
  deflated.entries[2].descriptor = testsupport::Descriptor::kWithSignature;
  deflated.comment = "a comment";
  Write("verify", "deflated", testsupport::Build(deflated));

  ZipArchive wide = plain;
  for (ZipEntry& e : wide.entries) e.zip64 = true;
  wide.zip64_end = true;
  Write("verify", "zip64", testsupport::Build(wide));

  // Swaps in the minimal manifest and adds "Src/Main.py", which differs from "src/main.py" only in
  // case.
  ZipArchive bad = plain;
  bad.entries[0].content = std::string(kMinimalManifestJSON);
  bad.entries.push_back(File("Src/Main.py", code));
  Write("verify", "case-conflict", testsupport::Build(bad));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  root = argv[1];

  ManifestSeeds("decode_manifest");
  ManifestSeeds("parse_manifest");
  // Each schema goes under the same name to both validate_schema and decode_map.
  for (std::size_t i = 0; i < std::size(kSchemas); ++i) {
    Write("validate_schema", "schema-" + std::to_string(i), kSchemas[i]);
    Write("decode_map", "schema-" + std::to_string(i), kSchemas[i]);
  }
  Write("decode_map", "null", "null");
  ManifestSeeds("trusted_text");
  for (std::size_t i = 0; i < std::size(kSchemas); ++i) {
    Write("trusted_text", "schema-" + std::to_string(i), kSchemas[i]);
  }
  // Brackets, colons and escaped quotes sit inside strings, with spaces around tokens, so any
  // reader that counts brackets without reading strings is led astray.
  Write("trusted_text", "strings",
        R"( [ {"a"{": "}]", "a"{": [ ], "b": {"[": "\"}} , " ]" ,[[[[{}]]]], -1.5e3 ] )");
  Write("decode_map", "nested", R"({"a":[{"b":"<&>\u2028"},1e999,-0.5,true,null],"":{}})");

  ArchiveSeeds();

  const char* const patterns[] = {
      "^[\\pL\\pN _-]{1,64}$",
      "(?i)(?P<word>[[:alpha:]]+)\\s*(?:x|y)*?\\b",
      "(?:a{2,5}|\\x{41}[^\\d])+\\Q.*\\E",
      "\\p{Greek}{3}(?s:.)\\z",
      "(a",
      "[z-a]",
  };
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    Write("regexp", "pattern-" + std::to_string(i), patterns[i]);
  }

  // 64 characters, the length the sha256 flag's help text asks for.
  const std::string digest(64, 'a');
  // The same argument lists seed the flag parser alone and the whole command. The command's fuzz
  // directory holds plugin.zip.
  for (auto* target : {"flags", "run"}) {
    Write(target, "path", Args({"plugin.zip"}));
    Write(target, "sha", Args({"--sha256", digest, "plugin.zip"}));
    // Uses the = form, a "--" argument, and a path that begins with a dash after it.
    Write(target, "sha-eq", Args({"-sha256=" + digest, "--", "-plugin.zip"}));
    Write(target, "version", Args({"-version=false", "-h"}));
    // One argument for each fault form: a third dash, a boolean value "yes", and sha256 given no
    // value.
    Write(target, "bad", Args({"---x", "-version=yes", "-sha256"}));
  }
  return 0;
}
