/*
 * Table tests for the bus vocabulary: validBusNamespace, validBusMember and BusManifest::Validate.
 * Small helpers build exports, a section with a fixed namespace, and namespaces of an exact byte
 * length, so the 256-byte and 128-export limits can be probed on both sides. The expected fault
 * texts of Validate also fix which rule reports first when a manifest breaks several.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/runtimeprotocol/manifest.h"

namespace runtimeprotocol {
namespace {

// A namespace of valid parts, `bytes` long: parts of 63 letters and a dot, then
// a last part of 1 to 64 letters.
std::string NamespaceOf(std::size_t bytes) {
  // The loop adds 64-byte parts (63 letters and a dot) while more than 64 bytes remain, leaving 1
  // to 64 bytes for the last part. For 256 it stops at 192 bytes and adds 64 letters. For 257 it
  // goes on to 256 and adds a single letter.
  std::string ns;
  while (bytes - ns.size() > 64) ns.append(63, 'p').push_back('.');
  ns += std::string(bytes - ns.size(), 'q');
  return ns;
}

TEST(BusVocabularyTest, Namespace) {
  // Guards the helper itself, so the cases below really sit on the 256-byte limit.
  ASSERT_EQ(NamespaceOf(256).size(), 256u);
  struct Case {
    std::string text;
    bool want;
  };
  // The cases expect at most 256 bytes in all and 64 per dot-separated part. Each part must be
  // lowercase and start with a letter, and no part may be empty, whether at either end or between
  // two dots.
  const Case cases[] = {
      {"chat", true},
      {"game.chat", true},
      {"a.b.c.d.e", true},
      {NamespaceOf(256), true},
      {NamespaceOf(257), false},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"game.Chat", false},
      {"game.9chat", false},
      {".chat", false},
      {"chat.", false},
      {"game..chat", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(validBusNamespace(c.text), c.want);
  }
}

TEST(BusVocabularyTest, Member) {
  struct Case {
    std::string text;
    bool want;
  };
  // A member needs at least one dot. A 256-byte namespace followed by a 64-letter final name is
  // expected to pass, while a 257-byte namespace fails, so the byte limit falls on the text before
  // the last dot.
  const Case cases[] = {
      {"chat.send", true},
      {"a.b.c", true},
      {NamespaceOf(256) + "." + std::string(64, 'n'), true},
      {NamespaceOf(257) + ".n", false},
      {"chat", false},
      {"chat.", false},
      {".send", false},
      {"chat." + std::string(65, 'n'), false},
      {"chat.Send", false},
      {"chat..send", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(validBusMember(c.text), c.want);
  }
}

// The default digest for exports is the sha256: prefix with 64 lowercase hex digits. The digest
// cases below change only its case or drop its prefix.
const std::string kDigest = "sha256:" + std::string(64, 'e');

// Arguments go to BusExport as name, kind, major, shared, readable, digest. Shared is passed as
// false, and cases that need a shared export set it afterwards.
BusExport Export(std::string name, std::uint32_t major = 1, std::string kind = "read",
                 bool readable = false, std::string digest = kDigest) {
  return BusExport{std::move(name), std::move(kind), major, false, readable, std::move(digest)};
}

BusManifest Section(std::vector<BusExport> exports) {
  return BusManifest{"game.chat", std::move(exports)};
}

// `n` valid exports with distinct names: e0, e1, ...
std::vector<BusExport> ManyExports(std::size_t n) {
  std::vector<BusExport> exports;
  for (std::size_t i = 0; i < n; ++i) {
    std::string name(1, 'e');
    name.append(std::to_string(i));
    exports.push_back(Export(std::move(name)));
  }
  return exports;
}

TEST(BusManifestTest, Validate) {
  struct Case {
    std::string name;
    BusManifest bus;
    std::string err;
  };
  // The first of 129 exports gets an unknown kind, and the expected fault is still the count. The
  // limit is therefore checked before any single export.
  std::vector<BusExport> over_limit_first_invalid = ManyExports(129);
  over_limit_first_invalid[0].Kind = "bogus";
  // The view export is marked shared so that the all-kinds case passes. The readable-view case
  // below shows that a view may not also be readable.
  BusExport shared = Export("d", 1, "view");
  shared.Shared = true;
  // Accepted cases come first. The same name may appear under different majors, and a major may
  // reach the largest uint32 value but not 0.
  const Case cases[] = {
      {"empty exports", Section({}), ""},
      {"128 exports", Section(ManyExports(128)), ""},
      {"all four kinds",
       Section({Export("a"), Export("b", 1, "service"), Export("c", 1, "event"), shared}), ""},
      {"readable read", Section({Export("send", 1, "read", true)}), ""},
      {"readable service", Section({Export("send", 1, "service", true)}), ""},
      {"same name other majors", Section({Export("send", 1), Export("send", 2)}), ""},
      {"max major", Section({Export("send", 4294967295u)}), ""},
      // Faults, in the order the rules run.
      {"bad namespace", BusManifest{"Game", std::vector<BusExport>{}}, "invalid_bus_namespace"},
      {"bad namespace and too many", BusManifest{"", ManyExports(129)}, "invalid_bus_namespace"},
      {"absent exports", BusManifest{"chat", std::nullopt}, "missing_field: bus.exports"},
      {"129 exports", Section(ManyExports(129)), "too_many_bus_exports"},
      {"129 exports, first invalid", Section(over_limit_first_invalid), "too_many_bus_exports"},
      {"kind in upper case", Section({Export("send", 1, "Read")}), "invalid_bus_export: send"},
      {"unknown kind", Section({Export("send", 1, "stream")}), "invalid_bus_export: send"},
      {"major 0", Section({Export("send", 0)}), "invalid_bus_export: send"},
      {"readable event", Section({Export("send", 1, "event", true)}), "invalid_bus_export: send"},
      {"readable view", Section({Export("send", 1, "view", true)}), "invalid_bus_export: send"},
      {"digest upper hex",
       Section({Export("send", 1, "read", false, "sha256:" + std::string(64, 'E'))}),
       "invalid_bus_export: send"},
      {"digest without prefix", Section({Export("send", 1, "read", false, std::string(64, 'e'))}),
       "invalid_bus_export: send"},
      // The name is written as it is, without quotes or escapes.
      {"bad name", Section({Export("Se\"nd\n")}), "invalid_bus_export: Se\"nd\n"},
      {"empty name", Section({Export("")}), "invalid_bus_export: "},
      {"repeat", Section({Export("a"), Export("send", 3), Export("send", 3)}),
       "duplicate_bus_export: send@3"},
      {"repeat of another kind", Section({Export("send", 3), Export("send", 3, "event")}),
       "duplicate_bus_export: send@3"},
      {"invalid repeat", Section({Export("send", 3), Export("send", 3, "other")}),
       "invalid_bus_export: send"},
  };
  // An empty expected text means the section is accepted. Every fault is expected to stand alone,
  // without a wrapped inner error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Error err = c.bus.Validate();
    EXPECT_EQ(err.Text(), c.err);
    EXPECT_TRUE(err.Wrapped().empty());
  }
}

}  // namespace
}  // namespace runtimeprotocol
