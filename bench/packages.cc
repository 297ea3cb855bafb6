// Contents come from one seeded generator per package. Text is made of words
// from a small skewed vocabulary, with a little over half the lines repeating
// a recent line, which deflates about 4.3:1 like source code and logs do; images are
// random bytes, which no compressor shrinks.
#include "bench/packages.h"

#include <array>
#include <cmath>

#include "internal/pluginartifact/bundle.h"
#include "tests/support/zip_builder.h"

namespace benchsupport {
namespace {

using pluginartifact::MaxArchiveBytes;
using pluginartifact::MaxExpandedBytes;

// Every package carries this manifest under the name manifest.json, and its entrypoint names the
// main.py that Plugin adds, so the two agree.
constexpr std::string_view kManifest = R"({
  "manifest_version": 1,
  "id": "bench.package",
  "version": "1.0.0",
  "host_api": {"major": 1, "min_minor": 1},
  "worker_protocol": {"major": 1, "min_minor": 0},
  "runtime": "python",
  "transport": "stdio",
  "entrypoint": "main.py",
  "mode": "service",
  "session_required": false,
  "state_version": 1,
  "subscriptions": [
    {"name": "joins", "kind": "player.joined", "delivery": "ephemeral"}
  ],
  "permissions": {
    "operations": ["framework.chat.send"],
    "services": [],
    "purposes": {
      "operation:framework.chat.send": "Greets each player who joins.",
      "event:player.joined": "Learns who has just joined."
    }
  },
  "dependencies": [],
  "exports": [
    {
      "name": "greet",
      "major": 1,
      "input_schema": {
        "type": "object",
        "properties": {"player": {"type": "string", "pattern": "^[A-Za-z0-9_]{1,16}$"}},
        "required": ["player"],
        "additionalProperties": false
      },
      "output_schema": {
        "type": "object",
        "properties": {"text": {"type": "string"}},
        "required": ["text"]
      }
    }
  ]
}
)";

constexpr std::string_view kEntrypoint =
    "import sys\n\nfor line in sys.stdin:\n    sys.stdout.write(line)\n";

// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // One splitmix64 step: advance the state by a fixed increment, then mix the result with
  // xor-shifts and multiplies.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::uint32_t Below(std::uint32_t n) {
    // Multiplies the top 32 bits by n and keeps the high 32 bits of the product, avoiding
    // division: top bits 0x80000000 with n = 26 give 13.
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  // Uniform in [low, high].
  std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
    // Between(2, 10) is 2 + Below(9), so both ends can occur.
    return low + Below(high - low + 1);
  }
  // The top 53 bits scaled by 2^-53 give a double in [0, 1) with every step equally likely.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// Draws from a Random held by reference, so that generator must outlive this object, and text and
// other draws share one stream in call order.
class TextSource {
 public:
  explicit TextSource(Random& random) : random_(random) {
    vocabulary_.reserve(kVocabulary);
    for (int i = 0; i < kVocabulary; ++i) {
      // Each of the 1024 words has 2 to 10 lowercase letters.
      std::string word(random_.Between(2, 10), ' ');
      for (char& c : word) c = static_cast<char>('a' + random_.Below(26));
      vocabulary_.push_back(std::move(word));
    }
    // Slots start as bare line feeds, so repeats drawn before any line exists emit blank lines.
    recent_.fill("\n");
  }

  std::string Text(std::size_t bytes) {
    static constexpr std::array<std::string_view, 9> kPunctuation = {" = ", "(",   ")", ", ", ".",
                                                                     ": ",  " + ", "[", "]"};
    std::string out;
    // The last line can run past `bytes` before the final trim, hence the slack.
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
      // With probability 54 in 100, a line is copied whole from one of the 256 recent slots.
      if (random_.Below(100) < 54) {
        out += recent_[random_.Below(kRecentLines)];
        continue;
      }
      const std::size_t start = out.size();
      // Indents by 0, 4, 8 or 12 spaces.
      out.append(4 * random_.Below(4), ' ');
      for (std::uint32_t words = random_.Between(3, 11); words > 0; --words) {
        // Cubing a uniform value skews the choice towards the first words.
        const double u = random_.Unit();
        // u = 0.5 picks index 0.125 × 1024 = 128, so half of all draws fall among the first 128
        // words.
        out += vocabulary_[static_cast<std::size_t>(kVocabulary * u * u * u)];
        // Values 0 to 8 add punctuation, 9 adds a number below 100000 and a space, and 10 to 15
        // add a plain space.
        const std::uint32_t p = random_.Below(16);
        if (p < kPunctuation.size()) {
          out += kPunctuation[p];
        } else if (p == kPunctuation.size()) {
          out += std::to_string(random_.Below(100000));
          out += ' ';
        } else {
          out += ' ';
        }
      }
      out += '\n';
      // The new line, indentation and line feed included, replaces a random slot.
      recent_[random_.Below(kRecentLines)] = out.substr(start);
    }
    // Trims to exactly `bytes`, which may cut the final line mid-word.
    out.resize(bytes);
    return out;
  }

 private:
  static constexpr int kVocabulary = 1024;
  static constexpr std::uint32_t kRecentLines = 256;
  Random& random_;
  std::vector<std::string> vocabulary_;
  std::array<std::string, kRecentLines> recent_;
};

std::string RandomBytes(Random& random, std::size_t bytes) {
  std::string out(bytes, '\0');
  // Each draw yields 8 bytes, lowest first; for 10 bytes two draws are made and only two bytes of
  // the second are used.
  for (std::size_t i = 0; i < bytes; i += 8) {
    const std::uint64_t v = random.Next();
    for (std::size_t j = 0; j < 8 && i + j < bytes; ++j)
      out[i + j] = static_cast<char>(v >> (8 * j));
  }
  return out;
}

testsupport::ZipEntry File(std::string name, std::string content, std::uint16_t method) {
  testsupport::ZipEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  e.method = method;
  // Written on a Unix host as mode 0644 regular files, as common tools do.
  e.version_made_by = testsupport::kMadeByUnix;
  e.external_attributes = testsupport::UnixMode(0100644);
  return e;
}

// An empty stored entry with directory mode 040755; callers supply the trailing slash.
testsupport::ZipEntry Directory(std::string name) {
  testsupport::ZipEntry e = File(std::move(name), "", 0);
  e.external_attributes = testsupport::UnixMode(040755);
  return e;
}

// The manifest and its entrypoint, deflated.
std::vector<testsupport::ZipEntry> Plugin() {
  return {File("manifest.json", std::string(kManifest), 8),
          File("main.py", std::string(kEntrypoint), 8)};
}

// Sums uncompressed contents only, so directories add nothing to a package's expanded size.
std::uint64_t ContentBytes(const std::vector<testsupport::ZipEntry>& entries) {
  std::uint64_t n = 0;
  for (const auto& e : entries) n += e.content.size();
  return n;
}

testsupport::ZipArchive BigDeflate() {
  Random random(1);
  TextSource text(random);
  testsupport::ZipArchive a{.entries = Plugin()};
  constexpr int kParts = 4;
  // The budget left after the manifest and entrypoint; the four parts below spend all of it.
  const std::uint64_t left = MaxExpandedBytes - ContentBytes(a.entries);
  for (int i = 0; i < kParts; ++i) {
    const std::uint64_t bytes =
        i + 1 < kParts ? left / kParts : left - (kParts - 1) * (left / kParts);
    a.entries.push_back(File("data/part-" + std::to_string(i) + ".txt", text.Text(bytes), 8));
  }
  return a;
}

testsupport::ZipArchive BigStored() {
  Random random(2);
  testsupport::ZipArchive a{.entries = Plugin()};
  // Leaves 64 KiB under the limit for the headers and the small entries.
  constexpr int kBlobs = 8;
  constexpr std::uint64_t kBlobBytes = (MaxArchiveBytes - 65536) / kBlobs;
  for (int i = 0; i < kBlobs; ++i) {
    // Random bytes stored uncompressed keep the archive's size close to the sum of the blobs.
    a.entries.push_back(
        File("assets/blob-" + std::to_string(i) + ".bin", RandomBytes(random, kBlobBytes), 0));
  }
  return a;
}

testsupport::ZipArchive ManySmall() {
  Random random(3);
  TextSource text(random);
  testsupport::ZipArchive a{.entries = Plugin()};
  constexpr std::size_t kMaxEntries = 4096;
  // The two plugin entries count toward the 4096, leaving 4094 text files; i / 64 puts files 0 to
  // 63 in mod0 and file 64 in mod1.
  for (std::size_t i = 0; a.entries.size() < kMaxEntries; ++i) {
    a.entries.push_back(
        File("src/mod" + std::to_string(i / 64) + "/file" + std::to_string(i) + ".py",
             text.Text(random.Between(1024, 7 * 1024)), 8));
  }
  return a;
}

testsupport::ZipArchive Typical() {
  Random random(4);
  TextSource text(random);
  testsupport::ZipArchive a{.entries = Plugin()};
  for (std::string_view d : {"lib/", "lib/core/", "lib/util/", "assets/", "docs/"}) {
    a.entries.push_back(Directory(std::string(d)));
  }
  a.entries.push_back(File("README.md", text.Text(6000), 8));
  static constexpr std::array<std::string_view, 3> kTextDirs = {"lib/core/", "lib/util/", "docs/"};
  // i % 3 spreads the files round-robin: file0 in lib/core/, file1 in lib/util/, file2 in docs/.
  for (int i = 0; i < 150; ++i) {
    a.entries.push_back(File(std::string(kTextDirs[i % 3]) + "file" + std::to_string(i) + ".py",
                             text.Text(random.Between(2048, 30 * 1024)), 8));
  }
  // Images are stored random bytes of 10 to 50 KiB, bringing the package to 203 entries with the
  // five directories.
  for (int i = 0; i < 45; ++i) {
    a.entries.push_back(File("assets/image" + std::to_string(i) + ".png",
                             RandomBytes(random, random.Between(10 * 1024, 50 * 1024)), 0));
  }
  return a;
}

}  // namespace

std::vector<std::string_view> PackageNames() {
  return {"big-deflate", "big-stored", "many-small", "typical"};
}

// Names must match exactly; each builder seeds its own generator, so a package's bytes do not
// depend on which others were built first.
std::optional<Package> MakePackage(std::string_view name) {
  testsupport::ZipArchive a;
  if (name == "big-deflate") {
    a = BigDeflate();
  } else if (name == "big-stored") {
    a = BigStored();
  } else if (name == "many-small") {
    a = ManySmall();
  } else if (name == "typical") {
    a = Typical();
  } else {
    return std::nullopt;
  }
  // The entry count includes directory entries.
  return Package{testsupport::Build(a), ContentBytes(a.entries), a.entries.size()};
}

}  // namespace benchsupport
