/*
 * Reads and writes JSON text one whole value at a time. Only an object or an array is walked token
 * by token with a Decoder. That walk collects views into `raw`, which the public readers then copy
 * into owned strings. Any other kind is still read whole, so a syntax fault is reported before a
 * kind fault, and null reads as empty. The two writers share AppendUnicodeEscape, and UnmarshalAs
 * checks the whole text before it hands it to Bind.
 */
#include "internal/platform/json/json.h"

#include <algorithm>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/json/decoder.h"
#include "internal/platform/unicode/unicode.h"

namespace platform::json {
namespace {

using ascii::IsJSONSpace;
using ascii::kHex;

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Reads `raw` as one complete value and reports a syntax fault before any
// fault of kind, as the binding readers do.
Result<std::string_view> WholeValue(Decoder& d) {
  // End is asked only after the value reads cleanly, so a fault inside the value is reported ahead
  // of one after it.
  Result<std::string_view> v = d.NextValue();
  if (!v.ok()) return v;
  if (Error err = d.End()) return err;
  return v;
}

using RawMemberView = std::pair<std::string, std::string_view>;

// The value views in the result point into `raw`, while each key is an owned string moved out of
// its key token.
Result<std::vector<RawMemberView>> ReadObjectViews(std::string_view raw) {
  const std::string_view kind = KindName(raw);
  if (kind != "object") {
    Decoder d(raw);
    Result<std::string_view> v = WholeValue(d);
    if (!v.ok()) return v.error();
    // Null is told apart from the other kinds only after WholeValue has accepted the text.
    if (kind == "null") return std::vector<RawMemberView>{};
    return TypeMismatch(KindName(raw), "object");
  }
  Decoder d(raw);
  std::vector<RawMemberView> members;
  // The opening brace is consumed first so that the loop sees only members, and the closing one is
  // consumed after it before End checks what follows.
  if (Result<Token> open = d.Next(); !open.ok()) return open.error();
  while (d.More()) {
    Result<Token> key = d.Next();
    if (!key.ok()) return key.error();
    Result<std::string_view> value = d.NextValue();
    if (!value.ok()) return value.error();
    // A repeated key is appended again rather than merged, so every occurrence stays in input
    // order.
    members.emplace_back(std::move(key.value().text), value.value());
  }
  if (Result<Token> close = d.Next(); !close.ok()) return close.error();
  if (Error err = d.End()) return err;
  return members;
}

Result<std::vector<std::string_view>> ReadArrayViews(std::string_view raw) {
  const std::string_view kind = KindName(raw);
  if (kind != "array") {
    Decoder d(raw);
    Result<std::string_view> v = WholeValue(d);
    if (!v.ok()) return v.error();
    if (kind == "null") return std::vector<std::string_view>{};
    return TypeMismatch(KindName(raw), "array");
  }
  Decoder d(raw);
  std::vector<std::string_view> items;
  if (Result<Token> open = d.Next(); !open.ok()) return open.error();
  while (d.More()) {
    Result<std::string_view> value = d.NextValue();
    if (!value.ok()) return value.error();
    items.push_back(value.value());
  }
  if (Result<Token> close = d.Next(); !close.ok()) return close.error();
  if (Error err = d.End()) return err;
  return items;
}

}  // namespace

std::string_view KindName(std::string_view raw) {
  // Only the first non-space byte decides: '-' or a digit falls to number, and text that is all
  // white space counts as null.
  const auto first = std::find_if_not(raw.begin(), raw.end(), IsJSONSpace);
  if (first == raw.end()) return "null";
  switch (*first) {
    case '"':
      return "string";
    case '[':
      return "array";
    case '{':
      return "object";
    case 't':
    case 'f':
      return "bool";
    case 'n':
      return "null";
    default:
      return "number";
  }
}

std::string_view KindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::kBeginObject:
      return "object";
    case TokenKind::kBeginArray:
      return "array";
    case TokenKind::kString:
      return "string";
    case TokenKind::kNumber:
      return "number";
    case TokenKind::kTrue:
    case TokenKind::kFalse:
      return "bool";
    default:
      return "null";
  }
}

Error TypeMismatch(std::string_view found, std::string_view type, std::string_view field) {
  std::string text = "json: cannot unmarshal ";
  text.append(found);
  // With found "string", type "int" and field "Rec.a", this gives: json: cannot unmarshal string
  // into field Rec.a of type int.
  if (field.empty()) {
    text.append(" into value of type ");
  } else {
    text.append(" into field ").append(field).append(" of type ");
  }
  text.append(type);
  return Error::New(std::move(text));
}

Result<std::vector<RawMember>> ReadObjectRaw(std::string_view raw) {
  Result<std::vector<RawMemberView>> views = ReadObjectViews(raw);
  if (!views.ok()) return views.error();
  std::vector<RawMember> members;
  // The views point into `raw`, and each one is copied here into an owned string.
  members.reserve(views.value().size());
  for (auto& [key, value] : views.value()) members.emplace_back(std::move(key), value);
  return members;
}

Result<std::vector<std::string>> ReadArrayRaw(std::string_view raw) {
  Result<std::vector<std::string_view>> views = ReadArrayViews(raw);
  if (!views.ok()) return views.error();
  return std::vector<std::string>(views.value().begin(), views.value().end());
}

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t run = i;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      // Bytes that need no escape are gathered into a run and appended at once; the run stops at
      // any byte that needs an escape or that is 0x80 or above.
      if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c >= 0x80) {
        break;
      }
      ++i;
    }
    out.append(s.substr(run, i - run));
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const unicode::Decoded d = unicode::DecodeRune(s.substr(i));
      if (d.rune == unicode::kReplacement && d.size == 1) {
        out += "\\ufffd";
      } else if (d.rune == 0x2028 || d.rune == 0x2029) {
        AppendUnicodeEscape(out, d.rune);
      } else {
        out.append(s.substr(i, d.size));
      }
      i += d.size;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        AppendUnicodeEscape(out, c);
        break;
    }
  }
  out += '"';
}

void AppendCompact(std::string& out, std::string_view raw) {
  bool in_string = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // Outside a string, white space is dropped and every other byte is copied; a quote also
    // switches to string mode.
    if (!in_string) {
      if (IsJSONSpace(c)) continue;
      if (c == '"') in_string = true;
      out += c;
      continue;
    }
    switch (c) {
      case '"':
        in_string = false;
        out += c;
        break;
      case '\\':
        // An escape stays as written; its second byte can never end the string.
        out += c;
        if (++i < raw.size()) out += raw[i];
        break;
      case '<':
      case '>':
      case '&':
        AppendUnicodeEscape(out, static_cast<unsigned char>(c));
        break;
      // The bytes 0xE2 0x80 0xA8 and 0xE2 0x80 0xA9 are the UTF-8 forms of U+2028 and U+2029, so i
      // skips the two trailing bytes; any other 0xE2 byte is copied alone.
      case '\xE2':
        if (i + 2 < raw.size() && raw[i + 1] == '\x80' &&
            (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
          AppendUnicodeEscape(out, raw[i + 2] == '\xA8' ? 0x2028 : 0x2029);
          i += 2;
          break;
        }
        out += c;
        break;
      default:
        out += c;
    }
  }
}

Error UnmarshalAs(std::string_view text, const TypeInfo& t, void* target) {
  Decoder d(text);
  // The whole text is checked before binding, so a syntax fault anywhere is reported ahead of any
  // kind fault that Bind would meet first.
  if (Result<std::string_view> v = WholeValue(d); !v.ok()) return v.error();
  return Bind(text, t, target, KeyMatch::kIgnoringCase);
}

}  // namespace platform::json
