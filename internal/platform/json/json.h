// The JSON reader and writer: a token reader, readers of one object or array
// into raw member texts, the binding reader for declared records (record.h),
// and the compact writer with HTML-safe escaping.
//
// Fault texts follow one grammar (RFC 8259, white space = space, tab, LF, CR):
//   "invalid character 'x' <context>"   syntax faults (contexts in decoder.cc; text
//                                       after a whole value: "after top-level value")
//   "EOF" / "unexpected EOF"            input ends where a token may begin / inside one
//   "invalid character '[' exceeded max depth"   the 10001st open container
//   "json: cannot unmarshal <found> into ..."     type mismatch
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_JSON_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_JSON_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/errors/errors.h"
#include "internal/platform/json/bind.h"
#include "internal/platform/json/decoder.h"
#include "internal/platform/json/record.h"
#include "internal/platform/json/typeinfo.h"

namespace platform::json {

inline constexpr int kMaxDepth = 10000;

// One member of an object read into raw texts: decoded key, compact-as-read
// raw value text (the value's bytes from the input, white space at its ends removed).
using RawMember = std::pair<std::string, std::string>;

// Reads `raw`, one JSON value (white space around it allowed; anything more is
// "invalid character 'x' after top-level value"), as an object. The literal
// null gives no members. Another kind of value gives the type-mismatch fault; malformed JSON the
// syntax fault. Members come in input order; a repeated key appears once per occurrence.
Result<std::vector<RawMember>> ReadObjectRaw(std::string_view raw);

// Reads `raw`, one JSON value, as an array of raw item texts. Null gives no items.
Result<std::vector<std::string>> ReadArrayRaw(std::string_view raw);

// Appends `s` as a JSON string: \" \\ \b \f \n \r \t; other bytes below 0x20 and
// each "<", ">", "&" as \u00hh; U+2028/U+2029 as \u2028/\u2029; each byte that is
// not part of valid UTF-8 as \ufffd; everything else (DEL included) unchanged.
void AppendQuoted(std::string& out, std::string_view s);

// Appends the valid JSON text `raw` in compact form: white space outside strings
// removed; inside strings each "<", ">", "&" as \u003c, \u003e, \u0026 and
// U+2028/U+2029 as \u2028/\u2029; every other byte (escapes, number literals) as written.
void AppendCompact(std::string& out, std::string_view raw);

// The kind of JSON value that the valid text `raw` holds, as type-mismatch
// faults name it: "string", "number", "bool", "array", "object" or "null".
std::string_view KindName(std::string_view raw);

// The same name for the token that begins a value.
std::string_view KindName(TokenKind kind);

// The type-mismatch fault, the one place its text is built:
// "json: cannot unmarshal <found> into value of type <type>", or, when `field`
// (the record's type name and the keys down to the member, joined by ".") is
// not empty, "json: cannot unmarshal <found> into field <field> of type <type>".
Error TypeMismatch(std::string_view found, std::string_view type, std::string_view field = {});

// The lenient reading: `text` must be one well-formed JSON value (syntax faults
// come first, wherever they stand), then it is bound to `t`/`target` with keys
// matched exactly, else regardless of letter case; undeclared keys are ignored.
Error UnmarshalAs(std::string_view text, const TypeInfo& t, void* target);

template <class R>
Error Unmarshal(std::string_view text, R& out) {
  return UnmarshalAs(text, TypeOf<R>(), &out);
}

// One compact JSON text of `r` (see AppendValue).
template <class R>
std::string Marshal(const R& r) {
  std::string out;
  AppendValue(out, TypeOf<R>(), &r);
  return out;
}

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_JSON_H_
