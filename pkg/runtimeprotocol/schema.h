// Payload schemas: the closed subset of JSON Schema that an export's
// "input_schema" and "output_schema" are written in. This decides only whether
// a schema is well formed; no payload is ever matched against one.
#ifndef VESCORA_PKG_RUNTIMEPROTOCOL_SCHEMA_H_
#define VESCORA_PKG_RUNTIMEPROTOCOL_SCHEMA_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/platform/decimal/decimal.h"
#include "internal/platform/errors/errors.h"
#include "internal/platform/json/record.h"

namespace runtimeprotocol {

// Deepest node accepted; the root is at depth 0.
inline constexpr int MaxSchemaDepth = 32;
// Longest "minimum" or "maximum" literal accepted, in bytes.
inline constexpr std::size_t MaxBoundBytes = 256;
// Largest exponent magnitude a bound literal may carry (after its first "e" or "E").
inline constexpr std::int64_t MaxBoundExponent = 1024;

// One node of a payload schema; nodes nest through "properties" and "items".
struct Schema {
  std::string Type;
  std::optional<std::map<std::string, std::unique_ptr<Schema>>> Properties;
  std::optional<std::vector<std::string>> Required;
  std::optional<bool> AdditionalProperties;
  std::unique_ptr<Schema> Items;
  // Only presence and emptiness of the list matter, so each item stays as its
  // raw text: any JSON is taken, and no tree is built per item.
  std::optional<std::vector<platform::json::RawMessage>> Enum;
  std::optional<std::string> Pattern;
  std::optional<platform::json::NumberText> Minimum;
  std::optional<platform::json::NumberText> Maximum;

  // The semantic rules for `node` at `depth` and, children first, its subtree.
  // An absent node is a fault: an "array" must have its "items".
  static platform::Error check(const Schema* node, int depth);

  static constexpr std::string_view kTypeName = "runtimeprotocol.Schema";
  static constexpr auto kMembers = std::tuple{
      platform::json::Member{"type", &Schema::Type},
      platform::json::Member{"properties", &Schema::Properties, platform::json::kOmitEmpty},
      platform::json::Member{"required", &Schema::Required, platform::json::kOmitEmpty},
      platform::json::Member{"additionalProperties", &Schema::AdditionalProperties,
                             platform::json::kOmitEmpty},
      platform::json::Member{"items", &Schema::Items, platform::json::kOmitEmpty},
      platform::json::Member{"enum", &Schema::Enum, platform::json::kOmitEmpty},
      platform::json::Member{"pattern", &Schema::Pattern, platform::json::kOmitEmpty},
      platform::json::Member{"minimum", &Schema::Minimum, platform::json::kOmitEmpty},
      platform::json::Member{"maximum", &Schema::Maximum, platform::json::kOmitEmpty},
  };
};

// None when `b`, the raw JSON of a payload schema, is well formed; else the first fault.
platform::Error ValidateSchema(std::string_view b);

// The three passes over the whole tree in turn: syntax, strict decode, semantics.
platform::Result<std::unique_ptr<Schema>> parseSchema(std::string_view b);

// The syntax pass over the raw JSON of one node at `depth` and everything below it.
platform::Error schemaSyntax(std::string_view raw, int depth);

// A bound's literal as an exact number; nullopt when it is too long, its
// exponent is out of range, or it is no decimal number.
std::optional<platform::decimal::Decimal> boundedRat(std::string_view s);

}  // namespace runtimeprotocol

#endif  // VESCORA_PKG_RUNTIMEPROTOCOL_SCHEMA_H_
