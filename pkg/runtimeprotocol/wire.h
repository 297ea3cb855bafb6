// Strict JSON decoding for the runtime protocol: refuses invalid UTF-8,
// duplicate keys at any depth, nesting beyond 10000 containers, trailing data,
// undeclared keys (on request) and null where the declared member cannot hold
// it. Every fault begins with "invalid_json: ".
#ifndef VESCORA_PKG_RUNTIMEPROTOCOL_WIRE_H_
#define VESCORA_PKG_RUNTIMEPROTOCOL_WIRE_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/errors/errors.h"
#include "internal/platform/json/decoder.h"
#include "internal/platform/json/trusted_text.h"
#include "internal/platform/json/typeinfo.h"

namespace runtimeprotocol {

// The three passes: token walk, shape check, typed stage. `target` is an
// object of the type `t` describes, fresh; after a fault its content is unspecified.
platform::Error DecodeStrictAs(std::string_view b, const platform::json::TypeInfo& t, void* target,
                               bool unknown);

// The UTF-8 test and the token walk with its trailing-data test: `b` as text
// the fast readers may trust, or the decode's fault.
platform::Result<platform::json::TrustedText> WalkStrict(std::string_view b);

// The shape check and the typed stage, on text the token walk accepted.
platform::Error DecodeTrustedAs(const platform::json::TrustedText& b,
                                const platform::json::TypeInfo& t, void* target, bool unknown);

// Decodes `b` into `v`, a declared record or
// std::optional<std::map<std::string, platform::json::RawMessage>>.
// `unknown` true refuses undeclared keys; false drops them.
template <class T>
platform::Error decodeStrict(std::string_view b, T& v, bool unknown) {
  return DecodeStrictAs(b, platform::json::TypeOf<T>(), &v, unknown);
}

// decodeStrict after WalkStrict, for callers that read the text again.
template <class T>
platform::Error DecodeTrusted(const platform::json::TrustedText& b, T& v, bool unknown) {
  return DecodeTrustedAs(b, platform::json::TypeOf<T>(), &v, unknown);
}

// The token walk: consumes exactly one value from `d`, refusing repeated keys
// within one object (compared after unescaping) with "duplicate key %q".
platform::Error walkJSON(platform::json::Decoder& d);

// The shape check of one value `raw` of kind `t`, which the token walk has
// accepted: the cleaned, compact text, or the first fault ("null for %s",
// "unknown field %q", a type mismatch).
platform::Result<std::string> exactFields(const platform::json::TrustedText& raw,
                                          const platform::json::TypeInfo& t, bool unknown);

}  // namespace runtimeprotocol

#endif  // VESCORA_PKG_RUNTIMEPROTOCOL_WIRE_H_
