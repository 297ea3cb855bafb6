// Writes the costliest inputs we know of for the checker, beside the hostile
// archives of the hostile-archive tests, one .zip each into the folder given
// as the only argument, and prints each file's name. scripts/timebound.sh
// times them against the maximal valid packages; scripts/memcheck.sh measures
// their peak memory.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hostile/hostile_cases.h"
#include "tests/support/zip_builder.h"

namespace {

using testsupport::ZipArchive;
using testsupport::ZipEntry;

constexpr std::size_t kMaxManifestBytes = 1 << 20;

// A valid manifest at host API 1.10, with room for permissions and exports.
std::string Manifest(std::string_view permissions, std::string_view exports) {
  std::string m =
      R"({"manifest_version":1,"id":"example.worst","version":"1.0.0",)"
      R"("host_api":{"major":1,"min_minor":10},"worker_protocol":{"major":1,"min_minor":0},)"
      R"("runtime":"python","entrypoint":"src/main.py","mode":"service",)"
      R"("session_required":false,"state_version":1,"subscriptions":[],)"
      R"("permissions":{"operations":[],"services":[])";
  m.append(permissions).append(R"(},"dependencies":[],"exports":[)");
  m.append(exports).append("]}");
  return m;
}

std::string Package(const std::string& manifest) {
  ZipArchive z;
  z.entries = {ZipEntry{.name = "manifest.json", .content = manifest, .method = 8},
               ZipEntry{.name = "src/main.py", .content = "print('hello')\n"}};
  return testsupport::Build(z);
}

// Room left in a 1 MiB manifest once `fixed` bytes of it are written.
std::size_t Room(std::size_t fixed) { return kMaxManifestBytes - fixed - 64; }

// `i` as four decimal digits, so that numbered texts all have one length.
std::string FixedWidth(std::size_t i) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04zu", i % 10000);
  return digits;
}

// Every entry 32 components deep, each component its own, names near 1024
// bytes: the most prefixes the name rules can be made to track.
std::string DeepNames() {
  ZipArchive z;
  z.entries = {ZipEntry{.name = "manifest.json", .content = Manifest("", "")},
               ZipEntry{.name = "src/main.py", .content = "print('hello')\n"}};
  char component[32];
  for (int i = 0; z.entries.size() < 4096; ++i) {
    std::string name;
    for (int level = 0; level < 32; ++level) {
      std::snprintf(component, sizeof component, "%05d-%02d-", i, level);
      name.append(component).append(31 - std::strlen(component), 'x');
      if (level < 31) name.push_back('/');
    }
    z.entries.push_back(ZipEntry{.name = name, .content = "x"});
  }
  return testsupport::Build(z);
}

std::string ListItems() {
  const std::string head = R"(,"packet_send_ids":[)";
  std::string items;
  for (std::uint32_t id = 1; items.size() < Room(Manifest(head + "]", "").size()); ++id) {
    if (id > 1) items.push_back(',');
    items.append(std::to_string(id % 9 + 1));
  }
  return Manifest(head + items + "]", "");
}

// `keys` members in one "purposes" object, each key 16 bytes.
std::string ManyKeys(const std::vector<std::string>& keys) {
  std::string purposes = R"(,"purposes":{)";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) purposes.push_back(',');
    purposes.append("\"").append(keys[i]).append("\":\"\"");
  }
  return Manifest(purposes + "}", "");
}

std::size_t KeysThatFit() { return Room(Manifest(R"(,"purposes":{})", "").size()) / 22; }

std::vector<std::string> PlainKeys() {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < KeysThatFit(); ++i) {
    const std::string digits = std::to_string(i);
    keys.push_back(std::string("k").append(15 - digits.size(), '0').append(digits));
  }
  return keys;
}

// 16-byte keys that all share one value of the standard library's string
// hash (the 64-bit Murmur variant of libstdc++ with its fixed seed): the
// first 8 bytes are random, the last 8 are solved for so that the state
// after them is one fixed value.
// `count` such keys whose every byte passes `allowed`; the first 8 bytes are
// drawn from `alphabet`.
template <class Allowed>
std::vector<std::string> CollidingKeys(std::size_t count, std::string_view alphabet,
                                       Allowed allowed) {
  constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
  constexpr std::uint64_t kSeed = 0xc70f6907;
  auto shift_mix = [](std::uint64_t v) { return v ^ (v >> 47); };
  std::uint64_t inverse = kMul;  // Newton's iteration for the inverse modulo 2^64
  for (int i = 0; i < 6; ++i) inverse *= 2 - kMul * inverse;
  const std::uint64_t start = kSeed ^ (16 * kMul);
  const std::uint64_t target = 0x0123456789abcdef;

  std::mt19937_64 random(1);
  std::vector<std::string> keys;
  std::set<std::string> seen;
  while (keys.size() < count) {
    char key[16];
    const std::uint64_t r = random();
    for (int j = 0; j < 8; ++j) key[j] = alphabet[(r >> (8 * j)) % alphabet.size()];
    std::uint64_t first;
    std::memcpy(&first, key, 8);
    const std::uint64_t state = (start ^ (shift_mix(first * kMul) * kMul)) * kMul;
    const std::uint64_t second = shift_mix((state ^ target) * inverse) * inverse;
    bool fits = true;
    for (int j = 0; j < 8; ++j)
      fits = fits && allowed(static_cast<char>((second >> (8 * j)) & 0xff));
    if (!fits) continue;
    std::memcpy(key + 8, &second, 8);
    if (seen.emplace(key, 16).second) keys.emplace_back(key, 16);
  }
  return keys;
}

// One export whose input schema is a chain of "items" 32 levels deep whose
// last node holds all the manifest's remaining bytes: the syntax pass reads
// that text once per enclosing level. `bulk` fills the deepest node's enum.
std::string DeepSchema(bool nested) {
  std::string open, close;
  for (int level = 0; level < 32; ++level) {
    open.append(R"({"type":"array","items":)");
    close.append("}");
  }
  const std::string head = R"({"name":"deep","major":1,"output_schema":{"type":"string"},)"
                           R"("input_schema":)";
  auto with_bulk = [&](std::string_view bulk) {
    return std::string(head)
        .append(open)
        .append(R"({"type":"string","enum":[)")
        .append(bulk)
        .append("]}")
        .append(close)
        .append("}");
  };
  const std::string fixed_export = with_bulk("");
  const std::size_t room = Room(Manifest("", fixed_export).size());
  std::string bulk;
  if (nested) {
    // Arrays as deep as the decoder allows below the enum, repeated.
    const int depth = 10000 - 40;
    const std::string one = std::string(depth, '[') + std::string(depth, ']');
    while (bulk.size() + one.size() + 1 < room) bulk.append(bulk.empty() ? "" : ",").append(one);
  } else {
    while (bulk.size() + 2 < room) bulk.append(bulk.empty() ? "0" : ",0");
  }
  return Manifest("", with_bulk(bulk));
}

// Raw schema members nested 10000 levels deep from the document's root.
std::string DeepRaw() {
  const int depth = 10000 - 4;
  std::string exports;
  exports = std::string(R"({"name":"e","major":1,"output_schema":{"type":"string"},)")
                .append(R"("input_schema":)")
                .append(depth, '[')
                .append(depth, ']')
                .append("}");
  return Manifest("", exports);
}

// The most entries a package may have, each named by a 16-byte key of the
// kind above made of characters that upper-casing leaves alone, so that the
// name set and the prefix map both hold colliding keys.
std::string CollidingNames() {
  ZipArchive z;
  z.entries = {ZipEntry{.name = "manifest.json", .content = Manifest("", "")},
               ZipEntry{.name = "src/main.py", .content = "print('hello')\n"}};
  const std::string_view safe = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()+,-;=@[]^_`{}~";
  for (std::string& name : CollidingKeys(4094, safe.substr(0, 36), [&](char c) {
         return safe.find(c) != std::string_view::npos;
       })) {
    z.entries.push_back(ZipEntry{.name = std::move(name), .content = "x"});
  }
  return testsupport::Build(z);
}

// `pattern` as a JSON string; the patterns below hold no quote or control
// character, only backslashes.
std::string Quoted(std::string_view pattern) {
  std::string quoted = "\"";
  for (char c : pattern) {
    if (c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted.append("\"");
}

std::string PatternNode(std::string_view pattern) {
  return std::string(R"({"type":"string","pattern":)").append(Quoted(pattern)).append("}");
}

// One export whose input schema is a string restricted by `pattern`.
std::string OnePattern(std::string_view pattern) {
  return Manifest("", std::string(R"({"name":"pattern","major":1,)")
                          .append(R"("output_schema":{"type":"string"},"input_schema":)")
                          .append(PatternNode(pattern))
                          .append("}"));
}

// One export whose input schema is an object with a string field per
// pattern, as a payload of many checked text fields would be.
std::string PatternFields(const std::vector<std::string>& patterns) {
  std::string properties;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) properties.push_back(',');
    properties.append("\"f").append(FixedWidth(i)).append("\":").append(PatternNode(patterns[i]));
  }
  return Manifest("", std::string(R"({"name":"patterns","major":1,)")
                          .append(R"("output_schema":{"type":"string"},)")
                          .append(R"("input_schema":{"type":"object","properties":{)")
                          .append(properties)
                          .append("}}}"));
}

// `count` patterns, each `shape` followed by its own index so that no two
// are the same text.
std::vector<std::string> Numbered(std::size_t count, std::string_view shape) {
  std::vector<std::string> patterns;
  for (std::size_t i = 0; i < count; ++i) patterns.push_back(std::string(shape) + FixedWidth(i));
  return patterns;
}

// One pattern of counted repetitions as long as the manifest allows.
std::string RepeatsPattern() {
  const std::size_t room = Room(OnePattern("").size());
  std::string pattern;
  while (pattern.size() + 9 <= room) pattern.append("a{2,1000}");
  return OnePattern(pattern);
}

// 1000 patterns of counted repetitions sharing the manifest, each as long as
// its share allows and as large as a valid pattern may expand (at most
// 100000 matched characters: 99 times up to 1000, then short repeats).
std::string RepeatsPatterns() {
  constexpr std::size_t kCount = 1000;
  const std::size_t share = Room(PatternFields(std::vector<std::string>(kCount)).size()) / kCount;
  std::vector<std::string> patterns;
  for (std::size_t i = 0; i < kCount; ++i) {
    std::string pattern = FixedWidth(i);
    for (int big = 0; big < 99 && pattern.size() + 9 <= share; ++big) pattern.append("a{2,1000}");
    while (pattern.size() + 6 <= share) pattern.append("a{2,9}");
    pattern.append(share - pattern.size(), 'a');
    patterns.push_back(std::move(pattern));
  }
  return PatternFields(patterns);
}

// `(` 100000 times around one character, closed again.
std::string NestedGroups() {
  constexpr std::size_t kDepth = 100000;
  return OnePattern(std::string(kDepth, '(').append("a").append(kDepth, ')'));
}

// Unicode-aware names as a real schema spells them. Each field has its own
// upper bound on the length, 1 to 128 (64 on average), so that no two
// patterns are the same text.
std::string NamePatterns() {
  std::vector<std::string> patterns;
  for (int i = 1; i <= 128; ++i) {
    patterns.push_back(R"(^[\pL\pN _-]{1,)" + std::to_string(i) + "}$");
  }
  return PatternFields(patterns);
}

void Write(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir + "/" + name + ".zip", std::ios::binary).write(bytes.data(), bytes.size());
  std::printf("%s\n", name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  Write(dir, "worst-names-4096x32", DeepNames());
  Write(dir, "worst-list-items", Package(ListItems()));
  Write(dir, "worst-many-keys", Package(ManyKeys(PlainKeys())));
  Write(dir, "worst-colliding-keys",
        Package(ManyKeys(CollidingKeys(KeysThatFit(), "abcdefghijklmnopqrstuvwxyz", [](char c) {
          return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        }))));
  Write(dir, "worst-colliding-names", CollidingNames());
  Write(dir, "worst-schema-deep-enum", Package(DeepSchema(false)));
  Write(dir, "worst-schema-deep-nested", Package(DeepSchema(true)));
  Write(dir, "worst-raw-nested", Package(DeepRaw()));
  Write(dir, "worst-pattern-repeats-1mb", Package(RepeatsPattern()));
  Write(dir, "worst-patterns-repeats-1000", Package(RepeatsPatterns()));
  Write(dir, "worst-patterns-letters-2000", Package(PatternFields(Numbered(2000, R"(\pL{300})"))));
  Write(dir, "worst-patterns-caseless-2000",
        Package(PatternFields(Numbered(2000, R"((?i)[\pL\pN]{250})"))));
  Write(dir, "worst-pattern-groups-100000", Package(NestedGroups()));
  Write(dir, "worst-patterns-names-128", Package(NamePatterns()));
  int i = 0;
  for (const hostile::Case& c : hostile::Cases()) {
    Write(dir, std::string("hostile-").append(std::to_string(i++)), c.archive);
  }
  return 0;
}
