// The binding reader and the writer over run-time type descriptions
// (typeinfo.h). Callers normally use Unmarshal and Marshal of json.h, or the
// strict decoder of the runtime protocol.
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_BIND_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_BIND_H_

#include <string>
#include <string_view>

#include "internal/platform/errors/errors.h"
#include "internal/platform/json/typeinfo.h"

namespace platform::json {

enum class KeyMatch {
  kExact,         // a key binds only to the member declared with exactly that key
  kIgnoringCase,  // exact first, else the first member whose key matches regardless of case
};

// Binds the JSON value `text`, which a checking reader has accepted, to
// `target`, an object of the type `t` describes. Keys no member takes are
// skipped; a repeated key is read again over the earlier value (records member
// by member). Null makes a list, map or optional absent, a raw member the text
// null and a value the null value; it leaves every other kind as it was. A
// value of the wrong kind stops the binding with
// "json: cannot unmarshal <found> into field <type name>.<keys> of type <type>".
// Does not test what follows the value.
Error Bind(std::string_view text, const TypeInfo& t, void* target, KeyMatch match);

// Appends `v`, an object of the type `t` describes, as compact JSON: record
// members in declaration order, those marked left out when empty; map entries
// in ascending key order; absent lists, maps and optionals as null.
void AppendValue(std::string& out, const TypeInfo& t, const void* v);

// Builds an untyped value from the valid JSON text `text`.
Result<Value> ParseValue(std::string_view text);

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_BIND_H_
