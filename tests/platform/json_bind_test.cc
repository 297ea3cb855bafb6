/*
 * Tests the member-table JSON binding. Each record lists its JSON names and member pointers in
 * kMembers and its message name in kTypeName, and Unmarshal and Marshal both walk that table.
 * Reading matches keys without regard to case, skips unknown keys, leaves members alone on null
 * and merges repeated objects; faults name the field path and its type. Writing follows
 * declaration order, honours kOmitEmpty, escapes HTML-sensitive and invalid bytes, and reads back
 * to the same bytes. The reader's depth stops at 10000 levels, while the writer goes deeper.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/json/json.h"
#include "tests/support/nested.h"

namespace platform::json {
namespace {

using testsupport::Nested;

struct Source {
  std::string Commit;
  std::string Dirty;
  static constexpr std::string_view kTypeName = "test.Source";
  // The type name and JSON names here are what fault messages quote, building paths such as
  // test.Stamp.source.commit.
  static constexpr auto kMembers = std::tuple{
      Member{"commit", &Source::Commit},
      Member{"dirty", &Source::Dirty},
  };
};

struct Stamp {
  std::int64_t SchemaVersion = 0;
  std::string ProductVersion;
  Source Src;
  std::string GoOS;
  static constexpr std::string_view kTypeName = "test.Stamp";
  static constexpr auto kMembers = std::tuple{
      Member{"schema_version", &Stamp::SchemaVersion},
      Member{"product_version", &Stamp::ProductVersion},
      Member{"source", &Stamp::Src},
      Member{"goos", &Stamp::GoOS},
  };
};

TEST(UnmarshalTest, LenientReading) {
  Stamp s;
  s.GoOS = "kept";
  // Unmarshal returns an Error that is false on success, hence ASSERT_FALSE; the upper-case keys
  // still match schema_version and product_version, and "extra" is skipped whole.
  ASSERT_FALSE(Unmarshal(R"({"SCHEMA_VERSION":1,"Product_Version":"1.2.3","extra":{"a":[1,{}]},
      "source":{"commit":"a","dirty":"clean"},"source":{"Dirty":"dirty"},"goos":null})",
                         s));
  EXPECT_EQ(s.SchemaVersion, 1);
  EXPECT_EQ(s.ProductVersion, "1.2.3");
  EXPECT_EQ(s.Src.Commit, "a");  // the repeated "source" is read member by member
  EXPECT_EQ(s.Src.Dirty, "dirty");
  EXPECT_EQ(s.GoOS, "kept");  // null leaves a member as it was

  Stamp last;
  ASSERT_FALSE(Unmarshal(R"({"goos":"a","GOOS":"b"})", last));
  EXPECT_EQ(last.GoOS, "b");  // each key is matched on its own; the later one wins
}

TEST(UnmarshalTest, Faults) {
  struct Case {
    std::string in;
    std::string want;
  };
  // An integer member refuses 1.0 even though it is whole and quotes the number, while other kind
  // mismatches name only the JSON kind; syntax faults and empty input come through with the
  // decoder's own texts.
  const std::vector<Case> cases = {
      {R"({"schema_version":1.0})",
       "json: cannot unmarshal number 1.0 into field test.Stamp.schema_version of type int"},
      {R"({"goos":7})", "json: cannot unmarshal number into field test.Stamp.goos of type string"},
      {R"({"source":"x"})",
       "json: cannot unmarshal string into field test.Stamp.source of type test.Source"},
      {R"({"source":{"commit":false}})",
       "json: cannot unmarshal bool into field test.Stamp.source.commit of type string"},
      {"[]", "json: cannot unmarshal array into value of type test.Stamp"},
      {R"({"goos":7} x)", "invalid character 'x' after top-level value"},
      {R"({"goos":7,})", "invalid character '}' looking for beginning of object key string"},
      {"", "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Stamp s;
    EXPECT_EQ(Unmarshal(c.in, s).Text(), c.want);
  }
}

struct Item {
  std::string Name;
  static constexpr std::string_view kTypeName = "test.Item";
  // With kOmitEmpty an Item whose Name is empty is written as {}, as the second element of Items
  // shows.
  static constexpr auto kMembers = std::tuple{Member{"name", &Item::Name, kOmitEmpty}};
};

struct Report {
  std::int64_t Version = 0;
  bool Ok = false;
  std::string Text;
  std::uint32_t Count = 0;
  std::string Omitted;
  std::int64_t Zero = 0;
  bool False = false;
  std::optional<std::vector<std::string>> EmptyList;
  std::optional<std::vector<Item>> Items;
  std::optional<std::vector<std::string>> Absent;
  std::optional<std::map<std::string, std::int64_t>> Counts;
  std::unique_ptr<Item> NoItem;
  std::optional<Item> SomeItem;
  RawMessage Raw;
  std::optional<NumberText> Num;
  static constexpr std::string_view kTypeName = "test.Report";
  static constexpr auto kMembers = std::tuple{
      Member{"version", &Report::Version},
      Member{"ok", &Report::Ok},
      Member{"text", &Report::Text},
      Member{"count", &Report::Count, kOmitEmpty},
      Member{"omitted", &Report::Omitted, kOmitEmpty},
      Member{"zero", &Report::Zero, kOmitEmpty},
      Member{"false", &Report::False, kOmitEmpty},
      Member{"empty_list", &Report::EmptyList, kOmitEmpty},
      Member{"items", &Report::Items},
      Member{"absent", &Report::Absent},
      Member{"counts", &Report::Counts},
      Member{"no_item", &Report::NoItem},
      Member{"some_item", &Report::SomeItem, kOmitEmpty},
      Member{"raw", &Report::Raw},
      Member{"num", &Report::Num, kOmitEmpty},
  };
};

TEST(MarshalTest, DeclarationOrderOmitFlagsAndEscaping) {
  Report r;
  r.Version = -1;
  r.Ok = true;
  r.Text = "a\"<\n\xFF";
  r.Count = 4294967295u;
  r.EmptyList.emplace();
  r.Items = std::vector<Item>{{"x"}, {""}};
  // Map keys are written in byte order, so "A" comes before "a", which comes before "b".
  r.Counts = std::map<std::string, std::int64_t>{{"b", 2}, {"A", 1}, {"a", 0}};
  r.SomeItem = Item{"s"};
  // Raw text is compacted on the way out, and its & is escaped as in quoted strings.
  r.Raw.text = "{ \"k\" : [1, \"&\"] }";
  // Count is kept despite kOmitEmpty because it is non-zero; Omitted, Zero, False, the set but
  // empty EmptyList and the unset Num are dropped, while Absent and NoItem, which have no flag,
  // are written as null.
  EXPECT_EQ(Marshal(r), R"({"version":-1,"ok":true,"text":"a\"\u003c\n\ufffd","count":4294967295,)"
                        R"("items":[{"name":"x"},{}],"absent":null,"counts":{"A":1,"a":0,"b":2},)"
                        R"("no_item":null,"some_item":{"name":"s"},"raw":{"k":[1,"\u0026"]}})");
  Report empty;
  // A default Report shows what is left after omission: unflagged optionals, the null pointer and
  // the empty RawMessage are all still written, as null.
  EXPECT_EQ(Marshal(empty),
            R"({"version":0,"ok":false,"text":"","items":null,"absent":null,"counts":null,)"
            R"("no_item":null,"raw":null})");
}

TEST(MarshalTest, ReadsBackWhatItWrote) {
  Report r;
  // U+2028 is escaped on write, so reading back checks that the escape decodes to the same three
  // bytes.
  r.Text = "\xE2\x80\xA8 \\ \t";
  r.Items = std::vector<Item>{{"n"}};
  r.Counts = std::map<std::string, std::int64_t>{{"k", -5}};
  // NumberText keeps the literal exactly, so -1.5e3 comes back in the same spelling.
  r.Num = NumberText{"-1.5e3"};
  Report back;
  ASSERT_FALSE(Unmarshal(Marshal(r), back));
  EXPECT_EQ(back.Text, r.Text);
  EXPECT_EQ(back.Items->at(0).Name, "n");
  EXPECT_EQ(back.Counts, r.Counts);
  EXPECT_EQ(back.Num->literal, "-1.5e3");
  // Writing the read-back record must give identical bytes, so nothing is lost or reordered across
  // the round trip.
  EXPECT_EQ(Marshal(back), Marshal(r));
}

struct Chain {
  std::unique_ptr<Chain> Next;
  static constexpr std::string_view kTypeName = "test.Chain";
  static constexpr auto kMembers = std::tuple{Member{"next", &Chain::Next, kOmitEmpty}};
};

// The reader takes 10000 levels and refuses the 10001st; what it takes, the
// writer gives back byte for byte, untyped trees and recursive records alike.
TEST(MarshalTest, TenThousandLevelsRoundTripAndOneMoreIsRefused) {
  // Each of the 5000 repeats opens an object and an array, making 10000 levels; wrapping that in
  // one more [ makes the 10001st, which is refused.
  const std::string tree = Nested(5000, R"({"k":[)", "1", "]}");
  Value v;
  ASSERT_FALSE(Unmarshal(tree, v));
  EXPECT_EQ(Marshal(v), tree);
  EXPECT_EQ(Unmarshal(Nested(1, "[", tree, "]"), v).Text(),
            "invalid character '[' exceeded max depth");

  // 9999 repeats around the innermost {} give 10000 objects; one more wrap is refused on its
  // opening brace.
  const std::string chain = Nested(9999, R"({"next":)", "{}", "}");
  Chain c;
  ASSERT_FALSE(Unmarshal(chain, c));
  EXPECT_EQ(Marshal(c), chain);
  EXPECT_EQ(Unmarshal(Nested(1, R"({"next":)", chain, "}"), c).Text(),
            "invalid character '{' exceeded max depth");
}

// The writer keeps its own stack: a tree deeper than any reader accepts is
// written without one call per level.
TEST(MarshalTest, WritesTreesDeeperThanTheReaderTakes) {
  // 200000 levels is twenty times what the reader takes; the tree is built from the leaf outward
  // by moving each level into a new parent.
  constexpr int kDepth = 200000;
  Value root;
  root.kind = Value::Kind::kNumber;
  root.text.push_back('1');
  for (int i = 0; i < kDepth; ++i) {
    Value outer;
    outer.kind = Value::Kind::kArray;
    outer.items.push_back(std::move(root));
    root = std::move(outer);
  }
  EXPECT_EQ(Marshal(root), Nested(kDepth, "[", "1", "]"));
}

}  // namespace
}  // namespace platform::json
