// Payload schemas are checked in three passes, each over the whole tree before
// the next: the syntax pass on the raw JSON (so depth, nulls and bound literals
// are judged before any decoder sees them), the strict decode into `Schema`,
// and the semantic rules on the decoded tree.
#include "pkg/runtimeprotocol/schema.h"

#include <re2/re2.h>

#include <set>

#include "internal/platform/json/json.h"
#include "internal/platform/strconv/strconv.h"
#include "pkg/runtimeprotocol/wire.h"

namespace runtimeprotocol {
namespace {

using platform::Error;
using platform::decimal::Decimal;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimJSONSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r";
  const std::size_t begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kSpace) - begin + 1);
}

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> set) {
  for (std::string_view t : set) {
    if (s == t) return true;
  }
  return false;
}

// Compiled for its error only; schemas never match payloads here.
Error CheckPattern(const std::string& pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 re(pattern, options);
  if (re.ok()) return {};
  return platform::errors::Wrapf("invalid_pattern: ", Error::New(re.error()));
}

Error CheckBounds(const Schema& s) {
  if (!IsOneOf(s.Type, {"integer", "number"})) return Error::New("invalid_bounds");
  std::optional<Decimal> minimum;
  std::optional<Decimal> maximum;
  if (s.Minimum) {
    minimum = boundedRat(s.Minimum->literal);
    if (!minimum) return Error::New("invalid_bounds");
  }
  if (s.Maximum) {
    maximum = boundedRat(s.Maximum->literal);
    if (!maximum) return Error::New("invalid_bounds");
  }
  if (minimum && maximum && *minimum > *maximum) return Error::New("invalid_bounds");
  return {};
}

}  // namespace

Error Schema::check(const Schema* node, int depth) {
  if (node == nullptr || depth > MaxSchemaDepth) return Error::New("invalid_schema_depth");
  const Schema& s = *node;
  if (!IsOneOf(s.Type, {"null", "boolean", "integer", "number", "string", "array", "object"})) {
    return Error::New("invalid_schema_type");
  }
  if (s.Type != "object" && (s.Properties || s.Required || s.AdditionalProperties)) {
    return Error::New("invalid_object_keywords");
  }
  if (s.Properties) {
    for (const auto& [name, child] : *s.Properties) {
      if (Error err = check(child.get(), depth + 1)) return err;
    }
  }
  if (s.Required) {
    std::set<std::string_view> seen;
    for (const std::string& name : *s.Required) {
      if (!s.Properties || !s.Properties->contains(name) || !seen.insert(name).second) {
        return Error::New("invalid_required");
      }
    }
  }
  if (s.Type == "array") {
    if (Error err = check(s.Items.get(), depth + 1)) return err;
  } else if (s.Items) {
    return Error::New("invalid_items");
  }
  if (s.Pattern) {
    if (s.Type != "string") return Error::New("invalid_pattern");
    if (Error err = CheckPattern(*s.Pattern)) return err;
  }
  if (s.Minimum || s.Maximum) {
    if (Error err = CheckBounds(s)) return err;
  }
  if (s.Enum && s.Enum->empty()) return Error::New("invalid_enum");
  return {};
}

std::optional<Decimal> boundedRat(std::string_view s) {
  if (s.size() > MaxBoundBytes) return std::nullopt;
  if (const std::size_t e = s.find_first_of("eE"); e != std::string_view::npos) {
    const std::optional<std::int64_t> exponent = platform::strconv::ParseInt64(s.substr(e + 1));
    if (!exponent || *exponent < -MaxBoundExponent || *exponent > MaxBoundExponent) {
      return std::nullopt;
    }
  }
  return Decimal::Parse(s);
}

Error schemaSyntax(std::string_view raw, int depth) {
  if (depth > MaxSchemaDepth) return Error::New("invalid_schema_depth");
  // The strict decoder's own text is dropped: any node that is not one clean
  // JSON object is simply "invalid_schema".
  std::optional<std::map<std::string, platform::json::RawMessage>> node;
  if (decodeStrict(raw, node, false) || !node) return Error::New("invalid_schema");
  for (const auto& [key, value] : *node) {
    const std::string_view trimmed = TrimJSONSpace(value.text);
    if (key == "minimum" || key == "maximum") {
      // A bound must be a bare number; a null bound is a bound fault, not a null one.
      if (trimmed.empty() || !(trimmed[0] == '-' || IsDigit(trimmed[0]))) {
        return Error::New("invalid_bound_type");
      }
      continue;
    }
    if (trimmed == "null") return Error::New("invalid_schema_null: " + key);
  }
  if (const auto it = node->find("properties"); it != node->end()) {
    platform::Result<std::vector<platform::json::RawMember>> props =
        platform::json::ReadObjectRaw(it->second.text);
    if (!props.ok()) return props.error();
    for (const auto& [name, child] : props.value()) {
      if (Error err = schemaSyntax(child, depth + 1)) return err;
    }
  }
  if (const auto it = node->find("items"); it != node->end()) {
    return schemaSyntax(it->second.text, depth + 1);
  }
  return {};
}

platform::Result<std::unique_ptr<Schema>> parseSchema(std::string_view b) {
  if (Error err = schemaSyntax(b, 0)) return err;
  auto schema = std::make_unique<Schema>();
  if (Error err = decodeStrict(b, *schema, true)) return err;
  if (Error err = Schema::check(schema.get(), 0)) return err;
  return schema;
}

Error ValidateSchema(std::string_view b) { return parseSchema(b).error(); }

}  // namespace runtimeprotocol
