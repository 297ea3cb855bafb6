// Payload schemas are checked in three passes, each over the whole tree before
// the next: the syntax pass on the raw JSON (so depth, nulls and bound literals
// are judged before any decoder sees them), the strict decode into `Schema`,
// and the semantic rules on the decoded tree.
#include "pkg/runtimeprotocol/schema.h"

#include <algorithm>
#include <set>
#include <vector>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/json/json.h"
#include "internal/platform/json/trusted_text.h"
#include "internal/platform/regexp/regexp.h"
#include "internal/platform/strconv/strconv.h"
#include "pkg/runtimeprotocol/manifest_rules.h"
#include "pkg/runtimeprotocol/wire.h"

namespace runtimeprotocol {
namespace {

using platform::json::DecodeKey;
using platform::json::ForEachMember;
using platform::json::TrustedText;

using platform::Error;
using platform::ascii::IsDigit;
using platform::decimal::Decimal;
using rules::IsOneOf;

// Judged for RE2 syntax and expanded size only; schemas never match payloads
// here, so no matcher is built.
Error CheckPattern(const std::string& pattern) {
  const Error err = platform::regexp::Check(pattern);
  if (!err) return {};
  return platform::errors::Wrapf("invalid_pattern: ", err);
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

// The syntax pass over the node whose value begins at `begin` in `text`.
Error NodeSyntax(const TrustedText& text, std::size_t begin, int depth) {
  if (depth > MaxSchemaDepth) return Error::New("invalid_schema_depth");
  if (text.At(begin) != '{') return Error::New("invalid_schema");
  // Of several faulty members the one with the least key is reported, as a
  // walk of the members in key order would.
  std::string fault_key;
  Error fault;
  std::optional<std::pair<std::size_t, std::size_t>> properties;
  std::optional<std::size_t> items;
  ForEachMember(text, begin,
                [&](std::string_view quoted, std::size_t value_begin, std::size_t value_end) {
                  std::string key = DecodeKey(quoted);
                  const std::string_view value = text.Slice(value_begin, value_end);
                  Error err;
                  if (key == "minimum" || key == "maximum") {
                    // A bound must be a bare number; a null bound is a bound fault, not a null one.
                    if (!(value[0] == '-' || IsDigit(value[0])))
                      err = Error::New("invalid_bound_type");
                  } else if (value == "null") {
                    err = Error::New("invalid_schema_null: " + key);
                  } else if (key == "properties") {
                    properties.emplace(value_begin, value_end);
                  } else if (key == "items") {
                    items = value_begin;
                  }
                  if (err && (!fault || key < fault_key)) {
                    fault_key = std::move(key);
                    fault = std::move(err);
                  }
                });
  if (fault) return fault;
  if (properties) {
    const auto [properties_begin, properties_end] = *properties;
    if (text.At(properties_begin) != '{') {
      // Not null either (refused above), so the kind alone makes the fault.
      const std::string_view value = text.Slice(properties_begin, properties_end);
      return platform::json::TypeMismatch(platform::json::KindName(value), "object");
    }
    ForEachMember(text, properties_begin,
                  [&](std::string_view, std::size_t child_begin, std::size_t) {
                    if (!fault) fault = NodeSyntax(text, child_begin, depth + 1);
                  });
    if (fault) return fault;
  }
  if (items) return NodeSyntax(text, *items, depth + 1);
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
  platform::Result<TrustedText> text = WalkStrict(raw);
  if (!text.ok() || DecodeTrusted(text.value(), node, false) || !node) {
    return Error::New("invalid_schema");
  }
  // Every node below is a value cut whole from this text, so it meets the
  // decoder's general rules too; only its kind and members remain to judge.
  return NodeSyntax(text.value(), text.value().SkipSpace(0), depth);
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
