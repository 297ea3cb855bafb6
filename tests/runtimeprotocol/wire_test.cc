/*
 * Tests decodeStrict, which decodes JSON into records that list their keys as kMembers tuples of
 * Member bindings and name themselves through kTypeName. A fault comes back as an Error whose text
 * starts with "invalid_json: ", and a false Error means success. In the cases here a token walk
 * checks UTF-8, syntax, depth, duplicate keys and trailing data before shapes and types are
 * matched, so a walk fault outranks any type fault. The third argument decides whether undeclared
 * keys fault or are dropped. WalkStrict and exactFields expose the walk and the rewrite to
 * declared members on their own.
 */
#include "pkg/runtimeprotocol/wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/json/json.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "tests/support/nested.h"

namespace runtimeprotocol {
namespace {

using platform::json::NumberText;
using platform::json::Value;
using testsupport::Nested;

// JSON must use the key strings, not the field names, so "S" is an unknown key; kTypeName is the
// name null and path faults give this record.
struct Inner {
  std::string S;
  std::int64_t I = 0;
  static constexpr std::string_view kTypeName = "test.Inner";
  static constexpr auto kMembers = std::tuple{
      Member{"s", &Inner::S},
      Member{"i", &Inner::I},
  };
};

// One member of every kind the strict decoder knows.
struct Probe {
  std::string Text;
  std::int64_t Int = 0;
  std::uint32_t U32 = 0;
  bool Flag = false;
  Inner Rec;
  // An optional list: JSON null leaves it absent, while [] makes it present and empty.
  std::optional<std::vector<std::uint32_t>> List;
  std::optional<std::vector<Inner>> Recs;
  std::optional<std::map<std::string, std::string>> Map;
  // JSON null resets this even when it was set before decoding, as NullsByKind checks.
  std::unique_ptr<Inner> Opt;
  std::optional<std::string> OptText;
  std::optional<bool> OptBool;
  // Keeps the number literal exactly as written, so -1.50E+2 survives unchanged.
  std::optional<NumberText> Num;
  // Holds the member's text with whitespace removed and some characters escaped; JSON null is kept
  // as the text "null".
  RawMessage Raw;
  // Each element keeps its kind and number text, so a null element is kept as an element.
  std::optional<std::vector<Value>> Values;
  static constexpr std::string_view kTypeName = "test.Probe";
  static constexpr auto kMembers = std::tuple{
      Member{"text", &Probe::Text},        Member{"int", &Probe::Int},
      Member{"u32", &Probe::U32},          Member{"flag", &Probe::Flag},
      Member{"rec", &Probe::Rec},          Member{"list", &Probe::List},
      Member{"recs", &Probe::Recs},        Member{"map", &Probe::Map},
      Member{"opt", &Probe::Opt},          Member{"opt_text", &Probe::OptText},
      Member{"opt_bool", &Probe::OptBool}, Member{"num", &Probe::Num},
      Member{"raw", &Probe::Raw},          Member{"values", &Probe::Values},
  };
};

// Decodes into a fresh Probe and returns only the fault text; unknown defaults to true, so
// undeclared keys fault.
std::string ProbeFault(std::string_view in, bool unknown = true) {
  Probe p;
  return decodeStrict(in, p, unknown).Text();
}

struct Case {
  std::string in;
  std::string want;
};

// Traces each failure with the input text, since these cases carry no other label.
void ExpectFaults(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ProbeFault(c.in), c.want);
  }
}

TEST(DecodeStrictTest, InputAndSyntaxFaults) {
  // Input that ends inside an array or object, or after a complete number, reads as "EOF", while
  // input cut inside a string or an exponent reads as "unexpected EOF"; whitespace alone counts as
  // empty.
  ExpectFaults({
      {"", "invalid_json: EOF"},
      {" \t\r\n", "invalid_json: EOF"},
      {"{}\xFF", "invalid_json: invalid UTF-8"},
      {"{} \xC0\xAF", "invalid_json: invalid UTF-8"},                      // overlong
      {"{\"text\":\"\xED\xA0\x80\"}", "invalid_json: invalid UTF-8"},      // surrogate
      {"{\"text\":\"\xF4\x90\x80\x80\"}", "invalid_json: invalid UTF-8"},  // past U+10FFFF
      {"{\"text\":\"\xE2\x80", "invalid_json: invalid UTF-8"},  // cut, before the syntax fault
      {"\xEF\xBB\xBF{}",
       "invalid_json: invalid character '\xC3\xAF' looking for beginning of value"},
      {"{\"int\":1,}",
       "invalid_json: invalid character '}' looking for beginning of object key string"},
      {"{\"list\":[1,]}", "invalid_json: invalid character ']' looking for beginning of value"},
      {"{1:2}", "invalid_json: invalid character '1'"},
      {"{\"list\":[1,2", "invalid_json: EOF"},
      {"{\"text\":\"ab", "invalid_json: unexpected EOF"},
      {"{\"int\":1.5", "invalid_json: EOF"},
      {"{\"int\":1.5e", "invalid_json: unexpected EOF"},
      {"{\"list\":[01]}", "invalid_json: invalid character '1' after array element"},
  });
}

TEST(DecodeStrictTest, TrailingData) {
  Probe p;
  // Trailing whitespace alone is accepted, while any other byte after the top-level value, NUL
  // included, faults as a trailing value.
  EXPECT_FALSE(decodeStrict("{} \t\r\n", p, true));
  ExpectFaults({
      {"{}{}", "invalid_json: trailing value"},
      {"{} ]", "invalid_json: trailing value"},
      {"{},", "invalid_json: trailing value"},
      {"{}:", "invalid_json: trailing value"},
      {std::string("{}\0", 3), "invalid_json: trailing value"},
      {"{}x", "invalid_json: trailing value"},
      {"{} \"a", "invalid_json: trailing value"},  // cut, yet only trailing is told
      {"01", "invalid_json: trailing value"},      // walk passes "0"
  });
}

TEST(DecodeStrictTest, DuplicateKeys) {
  ExpectFaults({
      {R"({"text":"a","text":"b"})", "invalid_json: duplicate key \"text\""},
      {R"({"rec":{"s":"a","i":1,"s":"b"}})", "invalid_json: duplicate key \"s\""},
      {R"({"zzz":{"k":1,"k":2}})", "invalid_json: duplicate key \"k\""},
      {R"({"raw":[{"k":1},{"k":1,"k":2}]})", "invalid_json: duplicate key \"k\""},
      {R"({"values":[{"a\n":1,"a\n":2}]})", "invalid_json: duplicate key \"a\\n\""},
      {R"({"text":"a","\u0074ext":"b"})", "invalid_json: duplicate key \"text\""},
      {R"({"map":{"\ud800":"a","\udbff":"b"}})", "invalid_json: duplicate key \"\xEF\xBF\xBD\""},
      {R"({"text":"a","text":x})", "invalid_json: duplicate key \"text\""},  // before the value
      {R"({"int":x,"int":1})",
       "invalid_json: invalid character 'x' looking for beginning of value"},
  });
  // The same key in sibling or nested objects is no duplicate, since the check applies within one
  // object.
  Probe p;
  EXPECT_FALSE(
      decodeStrict(R"({"rec":{"s":"a"},"recs":[{"s":"a"},{"s":"b"}],"opt":{"s":"c"}})", p, true));
  // An undeclared member is dropped, but its keys were still walked.
  EXPECT_EQ(ProbeFault(R"({"zzz":{"k":1,"k":2}})", false), "invalid_json: duplicate key \"k\"");
}

TEST(DecodeStrictTest, NullsByKind) {
  // Null is refused for strings, numbers, bools and records at any depth, and the fault names the
  // kind or the record's kTypeName.
  ExpectFaults({
      {"null", "invalid_json: null for test.Probe"},
      {R"({"text":null})", "invalid_json: null for string"},
      {R"({"int":null})", "invalid_json: null for int"},
      {R"({"u32":null})", "invalid_json: null for uint32"},
      {R"({"flag":null})", "invalid_json: null for bool"},
      {R"({"rec":null})", "invalid_json: null for test.Inner"},
      {R"({"rec":{"s":null}})", "invalid_json: null for string"},
      {R"({"list":[1,null]})", "invalid_json: null for uint32"},
      {R"({"recs":[null]})", "invalid_json: null for test.Inner"},
      {R"({"map":{"a":null}})", "invalid_json: null for string"},
      {R"({"opt":{"i":null}})", "invalid_json: null for int"},
  });
  Probe p;
  // Opt is filled first so the case shows that null clears an existing value.
  p.Opt = std::make_unique<Inner>();
  ASSERT_FALSE(decodeStrict(
      R"({"list":null,"recs":null,"map":null,"opt":null,"opt_text":null,"opt_bool":null,"num":null,"raw":null,"values":[null]})",
      p, true));
  EXPECT_FALSE(p.List);
  EXPECT_FALSE(p.Recs);
  EXPECT_FALSE(p.Map);
  EXPECT_FALSE(p.Opt);
  EXPECT_FALSE(p.OptText);
  EXPECT_FALSE(p.OptBool);
  EXPECT_FALSE(p.Num);
  // Raw keeps the literal text null rather than becoming empty.
  EXPECT_EQ(p.Raw.text, "null");
  ASSERT_TRUE(p.Values);
  ASSERT_EQ(p.Values->size(), 1u);
  // Inside values a null is an element of kind kNull, unlike the null in the typed list that
  // faults above.
  EXPECT_EQ((*p.Values)[0].kind, Value::Kind::kNull);
}

TEST(DecodeStrictTest, UndeclaredKeys) {
  EXPECT_EQ(ProbeFault(R"({"Text":"x"})"), "invalid_json: unknown field \"Text\"");
  EXPECT_EQ(ProbeFault(R"({"rec":{"s":"a","S":"b"}})"), "invalid_json: unknown field \"S\"");
  EXPECT_EQ(ProbeFault(R"({"recs":[{"x\u003c":1}]})"), "invalid_json: unknown field \"x<\"");
  Probe p;
  // With unknown false the undeclared keys are dropped; "S":1 is never typed, so no type fault
  // arises and Rec.S stays empty.
  ASSERT_FALSE(decodeStrict(R"({"Text":"x","text":"y","rec":{"S":1,"i":2}})", p, false));
  EXPECT_EQ(p.Text, "y");
  EXPECT_EQ(p.Rec.I, 2);
  EXPECT_EQ(p.Rec.S, "");
}

// A value of the wrong JSON kind for a record, list or map is told without a field path, and a map
// counts as an object.
TEST(DecodeStrictTest, ShapeMismatches) {
  ExpectFaults({
      {"[]", "invalid_json: json: cannot unmarshal array into value of type object"},
      {"\"x\"", "invalid_json: json: cannot unmarshal string into value of type object"},
      {R"({"rec":[]})", "invalid_json: json: cannot unmarshal array into value of type object"},
      {R"({"opt":1})", "invalid_json: json: cannot unmarshal number into value of type object"},
      {R"({"list":{}})", "invalid_json: json: cannot unmarshal object into value of type array"},
      {R"({"recs":[{},true]})",
       "invalid_json: json: cannot unmarshal bool into value of type object"},
      {R"({"map":"x"})", "invalid_json: json: cannot unmarshal string into value of type object"},
  });
}

TEST(DecodeStrictTest, TypedStageMismatches) {
  // Path faults join kTypeName and the keys with dots, with no index for list items, and map keys
  // written as is, like "k.1". Number faults quote the literal, so 1.0, 1e0, -0 for uint32 and
  // out-of-range values are refused for integer members; other kind mismatches omit it.
  ExpectFaults({
      {R"({"text":1})",
       "invalid_json: json: cannot unmarshal number into field test.Probe.text of type string"},
      {R"({"text":{}})",
       "invalid_json: json: cannot unmarshal object into field test.Probe.text of type string"},
      {R"({"int":"1"})",
       "invalid_json: json: cannot unmarshal string into field test.Probe.int of type int"},
      {R"({"int":1.0})",
       "invalid_json: json: cannot unmarshal number 1.0 into field test.Probe.int of type int"},
      {R"({"int":1e0})",
       "invalid_json: json: cannot unmarshal number 1e0 into field test.Probe.int of type int"},
      {R"({"int":9223372036854775808})",
       "invalid_json: json: cannot unmarshal number 9223372036854775808 into field test.Probe.int "
       "of type int"},
      {R"({"u32":-1})",
       "invalid_json: json: cannot unmarshal number -1 into field test.Probe.u32 of type uint32"},
      {R"({"u32":-0})",
       "invalid_json: json: cannot unmarshal number -0 into field test.Probe.u32 of type uint32"},
      {R"({"u32":4294967296})",
       "invalid_json: json: cannot unmarshal number 4294967296 into field test.Probe.u32 of type "
       "uint32"},
      {R"({"flag":0})",
       "invalid_json: json: cannot unmarshal number into field test.Probe.flag of type bool"},
      {R"({"rec":{"i":true}})",
       "invalid_json: json: cannot unmarshal bool into field test.Probe.rec.i of type int"},
      {R"({"list":[1,"2"]})",
       "invalid_json: json: cannot unmarshal string into field test.Probe.list of type uint32"},
      {R"({"recs":[{"s":[]}]})",
       "invalid_json: json: cannot unmarshal array into field test.Probe.recs.s of type string"},
      {R"({"map":{"k.1":2}})",
       "invalid_json: json: cannot unmarshal number into field test.Probe.map.k.1 of type string"},
      {R"({"opt_text":true})",
       "invalid_json: json: cannot unmarshal bool into field test.Probe.opt_text of type string"},
      {R"({"num":"1"})",
       "invalid_json: json: cannot unmarshal string into field test.Probe.num of type number"},
      // Of two faults the member whose key sorts first is told.
      {R"({"text":1,"flag":"x"})",
       "invalid_json: json: cannot unmarshal string into field test.Probe.flag of type bool"},
  });
}

TEST(DecodeStrictTest, ValuesAndLimitsDecode) {
  Probe p;
  // Covers the extreme accepted values: INT64_MIN and INT64_MAX for int, 4294967295 for uint32, an
  // empty list, an empty map key, and a number beyond double range in values.
  ASSERT_FALSE(decodeStrict(
      R"({"text":"a\u00e9\ud83d\ude00\ud800","int":-9223372036854775808,"u32":4294967295,"flag":true,
          "rec":{"s":"x","i":9223372036854775807},"list":[0,7],"recs":[],"map":{"":"e","b":"f"},
          "opt":{"i":3},"opt_text":"t","opt_bool":false,"num":-1.50E+2,
          "values":[1e999,1.0,"s",{"k":[true,null]}]})",
      p, true));
  EXPECT_EQ(p.Text, "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(p.Int, INT64_MIN);
  EXPECT_EQ(p.U32, 4294967295u);
  EXPECT_TRUE(p.Flag);
  EXPECT_EQ(p.Rec.I, INT64_MAX);
  EXPECT_EQ(p.List, (std::vector<std::uint32_t>{0, 7}));
  ASSERT_TRUE(p.Recs);
  EXPECT_TRUE(p.Recs->empty());
  EXPECT_EQ(p.Map, (std::map<std::string, std::string>{{"", "e"}, {"b", "f"}}));
  ASSERT_TRUE(p.Opt);
  EXPECT_EQ(p.Opt->I, 3);
  EXPECT_EQ(p.OptText, "t");
  EXPECT_EQ(p.OptBool, false);
  EXPECT_EQ(p.Num->literal, "-1.50E+2");
  ASSERT_EQ(p.Values->size(), 4u);
  // Values keep each number's text, so 1e999 and 1.0 are not rounded, and Marshal writes them back
  // as read.
  EXPECT_EQ((*p.Values)[0].text, "1e999");
  EXPECT_EQ((*p.Values)[1].text, "1.0");
  EXPECT_EQ(platform::json::Marshal(p.Values), R"([1e999,1.0,"s",{"k":[true,null]}])");
}

TEST(DecodeStrictTest, RawMembersHoldTheCleanedText) {
  Probe p;
  ASSERT_FALSE(
      decodeStrict("{\"raw\": {\n  \"z\" : [ 1.0 , \"a <b> & \\u0026\xE2\x80\xA8\" ],\n"
                   "  \"a\": { \"y\":1, \"x\":null } }}",
                   p, true));
  EXPECT_EQ(
      p.Raw.text,
      "{\"z\":[1.0,\"a \\u003cb\\u003e \\u0026 \\u0026\\u2028\"],\"a\":{\"y\":1,\"x\":null}}");

  std::optional<std::map<std::string, RawMessage>> m;
  // A top-level map of RawMessage works too; each value is cleaned the same way and the empty key
  // is kept.
  ASSERT_FALSE(decodeStrict(R"( {"b": { "y" : 1 }, "a": "<", "": [ ] } )", m, false));
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (std::map<std::string, RawMessage>{
                    {"", {"[]"}}, {"a", {"\"\\u003c\""}}, {"b", {"{\"y\":1}"}}}));
  m.reset();
  // A top-level null leaves the optional map absent rather than empty.
  ASSERT_FALSE(decodeStrict("null", m, false));
  EXPECT_FALSE(m);
  EXPECT_EQ(decodeStrict("[]", m, false).Text(),
            "invalid_json: json: cannot unmarshal array into value of type object");
}

// The shape check of `raw` as a Probe, once the token walk has accepted it.
platform::Result<std::string> ProbeFields(std::string_view raw) {
  // The token walk runs first and any walk fault is returned as it is; only its TrustedText
  // reaches exactFields.
  platform::Result<platform::json::TrustedText> text = WalkStrict(raw);
  if (!text.ok()) return text.error();
  return exactFields(text.value(), platform::json::TypeOf<Probe>(), false);
}

// exactFields rewrites an object to its declared members sorted by key, dropping undeclared ones
// such as zzz and escaping <.
TEST(ExactFieldsTest, WritesMembersInKeyOrderDroppingUndeclared) {
  platform::Result<std::string> r =
      ProbeFields(R"( {"text": "<", "zzz": 1, "int" : 2, "rec": {"s":"a"}} )");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), R"({"int":2,"rec":{"s":"a"},"text":"\u003c"})");
}

// List items keep their order at every depth, while map keys are sorted like member keys.
TEST(ExactFieldsTest, WritesListItemsInOrderAroundNestedValues) {
  platform::Result<std::string> r = ProbeFields(
      R"({"values": [ 1 , [ 2 , 3 ], null, {"k": [ true , null ]}, "<" ], "list": [ 1 , 2,3 ],)"
      R"( "recs": [ {"s":"a"}, {"s" : "b"} ], "map": {"b": "1", "a": "2"}})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), R"({"list":[1,2,3],"map":{"a":"2","b":"1"},"recs":[{"s":"a"},{"s":"b"}],)"
                       R"("values":[1,[2,3],null,{"k":[true,null]},"\u003c"]})");
}

TEST(DecodeStrictTest, ManifestNullNames) {
  // Null faults inside a Manifest name nested records by their qualified type name and scalars by
  // kind, at any depth.
  const std::vector<Case> cases = {
      {"null", "runtimeprotocol.Manifest"},
      {R"({"host_api":null})", "runtimeprotocol.Requirement"},
      {R"({"permissions":null})", "runtimeprotocol.Permissions"},
      {R"({"manifest_version":null})", "int"},
      {R"({"session_required":null})", "bool"},
      {R"({"target_os":null})", "string"},
      {R"({"subscriptions":[null]})", "runtimeprotocol.Subscription"},
      {R"({"dependencies":[null]})", "runtimeprotocol.Dependency"},
      {R"({"dependencies":[{"optional":null}]})", "bool"},
      {R"({"exports":[null]})", "runtimeprotocol.Export"},
      {R"({"bus":{"exports":[null]}})", "runtimeprotocol.BusExport"},
      {R"({"bus":{"exports":[{"major":null}]}})", "uint32"},
      {R"({"bus":{"namespace":null}})", "string"},
      {R"({"permissions":{"packet_send_ids":[null]}})", "uint32"},
      {R"({"permissions":{"purposes":{"a":null}}})", "string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Manifest m;
    EXPECT_EQ(decodeStrict(c.in, m, true).Text(), "invalid_json: null for " + c.want);
  }
  Manifest m;
  // Bus and subscriptions take null as absent. A null input schema becomes the text "null" while
  // an omitted output schema stays empty, and [] for players makes a present, empty list.
  ASSERT_FALSE(decodeStrict(
      R"({"bus":null,"subscriptions":null,"exports":[{"input_schema":null}],"permissions":{"players":[]}})",
      m, true));
  EXPECT_FALSE(m.Bus);
  EXPECT_FALSE(m.Subscriptions);
  EXPECT_EQ((*m.Exports)[0].InputSchema.text, "null");
  EXPECT_EQ((*m.Exports)[0].OutputSchema.text, "");
  EXPECT_TRUE(m.Permissions.Players && m.Permissions.Players->empty());
  EXPECT_FALSE(m.Permissions.RawPacketDirections);
}

TEST(DecodeStrictTest, ManifestFaultsAndWidths) {
  // Typed faults give the full Manifest path, and integer members refuse values past their width.
  const std::vector<Case> cases = {
      {R"({"Id":"x"})", "invalid_json: unknown field \"Id\""},
      {R"({"host_api":{"major":1.0}})",
       "invalid_json: json: cannot unmarshal number 1.0 into field "
       "runtimeprotocol.Manifest.host_api.major of type int"},
      {R"({"state_version":9223372036854775808})",
       "invalid_json: json: cannot unmarshal number 9223372036854775808 into field "
       "runtimeprotocol.Manifest.state_version of type int"},
      {R"({"bus":{"exports":[{"major":-1}]}})",
       "invalid_json: json: cannot unmarshal number -1 into field "
       "runtimeprotocol.Manifest.bus.exports.major of type uint32"},
      {R"({"permissions":{"packet_send_ids":[4294967296]}})",
       "invalid_json: json: cannot unmarshal number 4294967296 into field "
       "runtimeprotocol.Manifest.permissions.packet_send_ids of type uint32"},
      {R"({"permissions":{"purposes":{"x.y":1}}})",
       "invalid_json: json: cannot unmarshal number into field "
       "runtimeprotocol.Manifest.permissions.purposes.x.y of type string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Manifest m;
    EXPECT_EQ(decodeStrict(c.in, m, true).Text(), c.want);
  }
  Manifest m;
  ASSERT_FALSE(decodeStrict(
      R"({"id":"a.b","state_version":9223372036854775807,"bus":{"namespace":"n","exports":[{"major":4294967295}]},"permissions":{"packet_send_ids":[4294967295]}})",
      m, true));
  // The largest value of each width is accepted.
  EXPECT_EQ(m.StateVersion, INT64_MAX);
  EXPECT_EQ((*m.Bus->Exports)[0].Major, 4294967295u);
  Manifest with_empty;
  // An empty transport and optional:false decode to the same manifest as omitting them, so both
  // equal their defaults.
  ASSERT_FALSE(decodeStrict(R"({"id":"a.b","transport":"","dependencies":[{"optional":false}]})",
                            with_empty, true));
  Manifest without;
  ASSERT_FALSE(decodeStrict(R"({"id":"a.b","dependencies":[{}]})", without, true));
  EXPECT_EQ(with_empty, without);
}

TEST(DecodeStrictTest, WrapsInnerFaultsForIdentity) {
  Manifest m;
  const Error err = decodeStrict("[", m, true);
  EXPECT_EQ(err.Text(), "invalid_json: EOF");
  // The inner EOF fault is wrapped rather than flattened, so errors::Is still finds ErrEOF.
  EXPECT_TRUE(platform::errors::Is(err, platform::json::ErrEOF()));
}

// A recursive record, shaped like a payload-schema node.
struct Node {
  // Each level of items links one Node to the next, so a deep document builds a long chain.
  std::unique_ptr<Node> Items;
  std::optional<std::map<std::string, std::unique_ptr<Node>>> Properties;
  std::optional<std::vector<Value>> Enum;
  ~Node() {
    // Unlinks the chain first so that freeing it does not recurse per level.
    std::unique_ptr<Node> next = std::move(Items);
    while (next) next = std::move(next->Items);
  }
  static constexpr std::string_view kTypeName = "test.Node";
  static constexpr auto kMembers = std::tuple{
      Member{"items", &Node::Items},
      Member{"properties", &Node::Properties},
      Member{"enum", &Node::Enum},
  };
};

TEST(DecodeStrictTest, TenThousandLevelsPassAndOneMoreFails) {
  Manifest m;
  // 10000 nested arrays pass the depth limit and fail only on shape, because a Manifest wants an
  // object.
  EXPECT_EQ(decodeStrict(Nested(10000, "[", "", "]"), m, true).Text(),
            "invalid_json: json: cannot unmarshal array into value of type object");
  const std::string too_deep = "invalid_json: invalid character '[' exceeded max depth";
  for (const std::string& after :
       {std::string(""), std::string("{\"a\":1,\"a\":2}"), std::string("x"), std::string("]]]")}) {
    SCOPED_TRACE(after);
    // At 10001 levels the depth fault is told whatever follows the innermost bracket: a duplicate
    // key, a bad character or too many closing brackets.
    EXPECT_EQ(decodeStrict(Nested(10001, "[", after, "]"), m, true).Text(), too_deep);
  }
  // A duplicate key read before the deep part is told first, so faults follow reading order.
  EXPECT_EQ(decodeStrict("{\"a\":1,\"a\":2," + Nested(10001, "[", "", "]") + "}", m, true).Text(),
            "invalid_json: duplicate key \"a\"");

  Node n;
  // 9998 items links plus the innermost object and its enum array make 10000 levels, which decode
  // into the chain counted below.
  ASSERT_FALSE(decodeStrict(Nested(9998, "{\"items\":", "{\"enum\":[1]}", "}"), n, true));
  int depth = 0;
  for (const Node* at = &n; at->Items; at = at->Items.get()) ++depth;
  EXPECT_EQ(depth, 9998);
  Node values;
  ASSERT_FALSE(
      decodeStrict("{\"enum\":" + Nested(9998, "[", "{\"k\":1}", "]") + "}", values, true));
  std::optional<std::map<std::string, RawMessage>> raw;
  // One object around 9999 arrays also reaches 10000 levels, and the raw member keeps that text
  // exactly.
  ASSERT_FALSE(decodeStrict("{\"a\":" + Nested(9999, "[", "", "]") + "}", raw, false));
  EXPECT_EQ((*raw)["a"].text, Nested(9999, "[", "", "]"));
}

}  // namespace
}  // namespace runtimeprotocol
