/*
 * Tests ValidateSchema, which reads a schema's JSON text and returns the first fault as text, and
 * also calls parseSchema, boundedRat and Schema::check directly. The table groups faults by the
 * stage that reports them. A syntax pass over the raw text handles document shape, depth, nulls,
 * duplicate keys and UTF-8. A strict decode handles unknown fields and wrongly typed members. A
 * semantic pass applies its rules in a fixed order. The last groups pin which stage's fault wins
 * and show that nested nodes are checked from the root's own text.
 */
#include "pkg/runtimeprotocol/schema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace runtimeprotocol {
namespace {

// `levels` nested "array" nodes, the innermost holding `leaf` as its "items":
// the leaf sits at depth `levels`.
std::string NestItems(int levels, const std::string& leaf) {
  // With zero levels the leaf comes back unchanged.
  std::string s = leaf;
  // Each pass wraps the text built so far. NestItems(2, L) gives
  // {"type":"array","items":{"type":"array","items":L}}.
  for (int i = 0; i < levels; ++i) s = R"({"type":"array","items":)" + s + "}";
  return s;
}

// The same through "properties": each level an "object" with one property "p".
std::string NestProperties(int levels, const std::string& leaf) {
  std::string s = leaf;
  // Each level adds two closing braces, one for the node and one for its properties object.
  for (int i = 0; i < levels; ++i) s = R"({"type":"object","properties":{"p":)" + s + "}}";
  return s;
}

// Builds a decimal literal exactly `bytes` long: a digit, a point, then bytes - 2 ones, so
// Number('1', 256) is "1." followed by 254 ones. `bytes` must be at least 2, or the unsigned
// subtraction wraps.
std::string Number(char first, std::size_t bytes) {
  return std::string(1, first) + "." + std::string(bytes - 2, '1');
}

TEST(ValidateSchemaTest, Table) {
  // The two bounds built from this agree through 199 zeros and differ at decimal place 200, where
  // the minimum has 2 and the maximum 1.
  const std::string zeros199(199, '0');
  std::string repeats;
  // 101 copies of a{2,1000} are only 909 characters of text. The case expects the pattern to be
  // refused as too large once compiled.
  for (int i = 0; i < 101; ++i) repeats += "a{2,1000}";
  // Boundaries these rows fix: depth 32 passes and 33 fails, through either items or properties.
  // Exponents up to ±1024 pass and ±1025 fail. Bound literals of 256 bytes pass and 257 fail.
  // Equal bounds written as 0.1 and 1e-1 pass, so bounds are compared by value. A nested null at
  // the 33rd level reports the null fault, while a number there reports the depth fault.
  const struct {
    std::string name;
    std::string schema;
    // Expected texts include the JSON reader's own messages unchanged, with or without the
    // invalid_json prefix depending on the stage.
    std::string want;  // "" when well formed
  } cases[] = {
      // Well formed.
      {"string node", R"({"type":"string"})", ""},
      {"object without properties", R"({"type":"object"})", ""},
      {"object with empty required", R"({"type":"object","required":[]})", ""},
      {"object with everything",
       R"({"type":"object","properties":{"a":{"type":"string"},"":{"type":"null"}},)"
       R"("required":["a",""],"additionalProperties":false})",
       ""},
      {"array of null", R"({"type":"array","items":{"type":"null"}})", ""},
      {"property named minimum", R"({"type":"object","properties":{"minimum":{"type":"string"}}})",
       ""},
      {"enum of mixed values", R"({"type":"string","enum":[1,null,{"a":[]}]})", ""},
      {"pattern that compiles", R"({"type":"string","pattern":"^[a-z]+\\d*$"})", ""},
      {"Unicode name pattern", R"({"type":"string","pattern":"^\\pL{1,64}$"})", ""},
      {"pattern of 1000 letters", R"({"type":"string","pattern":"\\pL{1000}"})", ""},
      {"equal fractional bounds on integer", R"({"type":"integer","minimum":0.5,"maximum":0.5})",
       ""},
      {"equal bounds written differently", R"({"type":"number","minimum":0.1,"maximum":1e-1})", ""},
      {"widest exponents", R"({"type":"number","minimum":-1e1024,"maximum":1E+1024})", ""},
      {"smallest exponent", R"({"type":"number","minimum":1e-1024})", ""},
      {"bound of 256 bytes", R"({"type":"number","maximum":)" + Number('1', 256) + "}", ""},
      {"depth 32 through items", NestItems(32, R"({"type":"null"})"), ""},
      {"depth 32 through properties", NestProperties(32, R"({"type":"null"})"), ""},

      // Syntax pass.
      {"empty object has no type", "{}", "invalid_schema_type"},
      {"null document", "null", "invalid_schema"},
      {"list document", R"([{"type":"string"}])", "invalid_schema"},
      {"string document", R"("string")", "invalid_schema"},
      {"number document", "5", "invalid_schema"},
      {"boolean document", "true", "invalid_schema"},
      {"malformed", R"({"type":)", "invalid_schema"},
      {"trailing text", R"({"type":"string"} {})", "invalid_schema"},
      {"duplicate key", R"({"type":"string","type":"string"})", "invalid_schema"},
      {"invalid UTF-8", "{\"type\":\"string\",\"pattern\":\"\xff\"}", "invalid_schema"},
      {"depth 33 through items", NestItems(33, R"({"type":"null"})"), "invalid_schema_depth"},
      {"depth 33 through properties", NestProperties(33, R"({"type":"null"})"),
       "invalid_schema_depth"},
      {"depth 33 refused before its text is read", NestItems(33, "5"), "invalid_schema_depth"},
      {"null items at depth 32", NestItems(33, "null"), "invalid_schema_null: items"},
      {"undeclared key with null", R"({"type":"string","extra":null})",
       "invalid_schema_null: extra"},
      {"null pattern", R"({"type":"string","pattern":null})", "invalid_schema_null: pattern"},
      {"null bound", R"({"type":"number","minimum":null})", "invalid_bound_type"},
      {"bound as string", R"({"type":"number","maximum":"1"})", "invalid_bound_type"},
      {"bound as list", R"({"type":"number","minimum":[1]})", "invalid_bound_type"},
      {"null property", R"({"type":"object","properties":{"a":null}})", "invalid_schema"},
      {"number property", R"({"type":"object","properties":{"a":5}})", "invalid_schema"},
      {"list of items", R"({"type":"array","items":[{"type":"string"}]})", "invalid_schema"},
      {"properties list gives the reader's bare text",
       R"({"type":"object","properties":[{"type":"string"}]})",
       "json: cannot unmarshal array into value of type object"},
      {"properties string", R"({"type":"object","properties":"a"})",
       "json: cannot unmarshal string into value of type object"},

      // Strict decode.
      {"undeclared key", R"({"type":"string","extra":1})",
       R"(invalid_json: unknown field "extra")"},
      {"undeclared key in a child", R"({"type":"array","items":{"type":"string","Type":"x"}})",
       R"(invalid_json: unknown field "Type")"},
      {"type as list", R"({"type":["string"]})",
       "invalid_json: json: cannot unmarshal array into field runtimeprotocol.Schema.type of type "
       "string"},
      {"required with null", R"({"type":"object","required":[null]})",
       "invalid_json: null for string"},
      {"required not a list", R"({"type":"object","required":"a"})",
       "invalid_json: json: cannot unmarshal string into value of type array"},
      {"additionalProperties not a boolean", R"({"type":"object","additionalProperties":"no"})",
       "invalid_json: json: cannot unmarshal string into field "
       "runtimeprotocol.Schema.additionalProperties of type bool"},
      {"enum not a list", R"({"type":"string","enum":{}})",
       "invalid_json: json: cannot unmarshal object into value of type array"},

      // Semantic pass, rules in order.
      {"unknown type", R"({"type":"Object"})", "invalid_schema_type"},
      {"properties on string", R"({"type":"string","properties":{}})", "invalid_object_keywords"},
      {"empty required on string", R"({"type":"string","required":[]})", "invalid_object_keywords"},
      {"additionalProperties on number", R"({"type":"number","additionalProperties":false})",
       "invalid_object_keywords"},
      {"required twice",
       R"({"type":"object","properties":{"a":{"type":"string"}},)"
       R"("required":["a","a"]})",
       "invalid_required"},
      {"required without properties", R"({"type":"object","required":["a"]})", "invalid_required"},
      {"array without items", R"({"type":"array"})", "invalid_schema_depth"},
      {"items on string", R"({"type":"string","items":{"type":"string"}})", "invalid_items"},
      {"pattern on integer", R"({"type":"integer","pattern":"a"})", "invalid_pattern"},
      {"pattern that does not compile", R"({"type":"string","pattern":"("})",
       "invalid_pattern: missing ): ("},
      {"pattern too large once expanded", R"({"type":"string","pattern":")" + repeats + R"("})",
       "invalid_pattern: pattern too large - compile failed"},
      {"bounds on string", R"({"type":"string","minimum":1})", "invalid_bounds"},
      {"minimum above maximum", R"({"type":"integer","minimum":2,"maximum":1})", "invalid_bounds"},
      {"minimum above maximum in the 200th place",
       R"({"type":"number","minimum":0.)" + zeros199 + "2" + R"(,"maximum":0.)" + zeros199 + "1}",
       "invalid_bounds"},
      {"exponent 1025", R"({"type":"number","maximum":1e1025})", "invalid_bounds"},
      {"exponent -1025", R"({"type":"number","minimum":1e-1025})", "invalid_bounds"},
      {"bound of 257 bytes", R"({"type":"number","maximum":)" + Number('1', 257) + "}",
       "invalid_bounds"},
      {"empty enum", R"({"type":"string","enum":[]})", "invalid_enum"},

      // Which fault wins.
      {"syntax fault deep beats strict fault at the root",
       R"({"type":"object","bogus":1,"properties":{"a":{"type":"array","items":{"x":null}}}})",
       "invalid_schema_null: x"},
      {"syntax pass descends whatever the type", R"({"type":"string","properties":{"a":5}})",
       "invalid_schema"},
      {"strict fault deep beats semantic fault at the root",
       R"({"type":"nope","items":{"type":"string","x":1}})", R"(invalid_json: unknown field "x")"},
      {"child examined before the parent's required",
       R"({"type":"object","properties":{"a":{"type":"str"}},"required":["b"]})",
       "invalid_schema_type"},
      {"item examined before the parent's pattern",
       R"({"type":"array","items":{"type":"string","enum":[]},"pattern":"a"})", "invalid_enum"},
      {"object keywords before properties", R"({"type":"string","properties":{"a":{}}})",
       "invalid_object_keywords"},
      {"bound type beats pattern", R"({"type":"integer","pattern":"(","minimum":"x"})",
       "invalid_bound_type"},
      {"pattern rule before bounds rule", R"({"type":"integer","pattern":"(","maximum":1e9999})",
       "invalid_pattern"},
      {"bounds before enum", R"({"type":"number","minimum":3,"maximum":2,"enum":[]})",
       "invalid_bounds"},

      // Nested nodes are read from the root's text, not decoded on their own.
      {"duplicate key deep in an enum", R"({"type":"array","items":{"enum":[{"a":1,"a":2}]}})",
       "invalid_schema"},
      {"nested faults in key order, not text order",
       R"({"type":"array","items":{"zz":null,"pattern":null,"aa":null}})",
       "invalid_schema_null: aa"},
      {"nested bound fault before a null with a greater key",
       R"({"type":"array","items":{"type":"integer","pattern":null,"minimum":"x"}})",
       "invalid_bound_type"},
      {"nested escaped bound key",
       R"({"type":"array","items":{"type":"number","\u006dinimum":"1"}})", "invalid_bound_type"},
      {"nested escaped key named decoded",
       R"({"type":"array","items":{"type":"string","\u0070attern":null}})",
       "invalid_schema_null: pattern"},
      {"white space around nested values",
       "{ \"type\" : \"array\" , \"items\" :\n{ \"type\" : \"array\" , \"items\" : null } }",
       "invalid_schema_null: items"},
      {"nested properties list with white space",
       R"({"type":"array","items":{"type":"object","properties": [ ] }})",
       "json: cannot unmarshal array into value of type object"},
      {"brackets and quotes inside nested strings",
       R"({"type":"array","items":{"type":"object","properties":{"}\"{[":{"type":"string",)"
       R"("enum":["]}\"",{"[":"{"}]}},"required":["}\"{["]}})",
       ""},
  };
  // Each row is checked on its own with the full fault text, so a change in any rule's order or
  // wording shows up as a mismatch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidateSchema(c.schema).Text(), c.want);
  }
}

// parseSchema keeps the decoded tree, not just a verdict, so a caller can read the types,
// properties and bounds it found.
TEST(ValidateSchemaTest, ParseKeepsTheTree) {
  platform::Result<std::unique_ptr<Schema>> parsed = parseSchema(
      R"({"type":"object","properties":{"n":{"type":"integer","minimum":-1.50}},"required":["n"]})");
  // On failure the fault text is streamed into the message, and ASSERT keeps value() from being
  // read.
  ASSERT_TRUE(parsed.ok()) << parsed.error().Text();
  const Schema& root = *parsed.value();
  EXPECT_EQ(root.Type, "object");
  ASSERT_TRUE(root.Properties.has_value());
  // std::map::at throws if "n" is missing, and gtest reports the exception as a failure.
  const Schema& n = *root.Properties->at("n");
  EXPECT_EQ(n.Type, "integer");
  ASSERT_TRUE(n.Minimum.has_value());
  // The bound keeps its literal as written, with the trailing zero in "-1.50" intact.
  EXPECT_EQ(n.Minimum->literal, "-1.50");
}

// Rows fix the limits: at most 256 bytes, and an exponent magnitude of at most 1024. Leading zeros
// in the exponent are allowed, so "1e+0001024" passes. An exponent too long to read, a missing
// exponent or a second exponent is refused.
TEST(BoundedRatTest, LengthAndExponentLimits) {
  const struct {
    std::string literal;
    bool ok;
  } cases[] = {
      {"0", true},
      {"-12.5e-3", true},
      {"1e1024", true},
      {"1E-1024", true},
      {"1e+0001024", true},
      {"1e1025", false},
      {"1e-1025", false},
      {"1e99999999999999999999", false},
      {"1e", false},
      {"1e+", false},
      {"1e5e5", false},
      {"x", false},
      {Number('1', 256), true},
      {Number('1', 257), false},
      {Number('1', 250) + "e-1024", true},
  };
  // Only the presence of a result is checked here; its value is compared below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(boundedRat(c.literal).has_value(), c.ok);
  }
  // Different spellings of one number give equal results, so the result holds the value rather
  // than the text.
  EXPECT_EQ(boundedRat("0.1"), boundedRat("1e-1"));
}

// The syntax pass stops deeper trees before they are decoded, so the semantic
// pass's own depth limit shows only on a tree built directly.
TEST(SchemaCheckTest, DepthLimitOnBuiltTree) {
  // Builds trees whose null leaf sits at MaxSchemaDepth and at one more, to test the limit from
  // both sides.
  for (const int leaf_depth : {MaxSchemaDepth, MaxSchemaDepth + 1}) {
    SCOPED_TRACE(leaf_depth);
    auto root = std::make_unique<Schema>();
    Schema* node = root.get();
    // The root is depth 0, so leaf_depth array nodes put the final node at depth leaf_depth.
    for (int depth = 0; depth < leaf_depth; ++depth) {
      node->Type = "array";
      node->Items = std::make_unique<Schema>();
      node = node->Items.get();
    }
    node->Type = "null";
    // The second argument is the depth the root starts at.
    EXPECT_EQ(Schema::check(root.get(), 0).Text(),
              leaf_depth > MaxSchemaDepth ? "invalid_schema_depth" : "");
  }
  // A null node reports the depth fault, which matches the table row where an array without items
  // gives invalid_schema_depth.
  EXPECT_EQ(Schema::check(nullptr, 0).Text(), "invalid_schema_depth");
}

}  // namespace
}  // namespace runtimeprotocol
