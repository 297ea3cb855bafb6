// Strict decoding runs three passes over the whole input, each before the
// next: the token walk (syntax, duplicate keys, depth), the shape check
// (undeclared keys, misplaced nulls, container kinds; it writes the cleaned
// document) and the typed stage (the binding reader over the cleaned text).
// Every pass keeps an explicit stack, so 10000 nested containers cost heap only.
#include "pkg/runtimeprotocol/wire.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "internal/platform/json/bind.h"
#include "internal/platform/json/json.h"
#include "internal/platform/strconv/strconv.h"
#include "internal/platform/unicode/unicode.h"

namespace runtimeprotocol {

using platform::Error;
using platform::Result;
using platform::errors::Wrapf;
namespace json = platform::json;

Error walkJSON(json::Decoder& d) {
  // One key set per open container; arrays keep an unused empty set.
  std::vector<std::unordered_set<std::string>> open;
  std::vector<bool> isObject;
  bool needValue = true;
  for (;;) {
    if (needValue) {
      Result<json::Token> tok = d.Next(/*decodeStrings=*/false);
      if (!tok.ok()) return tok.error();
      const json::TokenKind kind = tok.value().kind;
      if (kind == json::TokenKind::kBeginArray || kind == json::TokenKind::kBeginObject) {
        open.emplace_back();
        isObject.push_back(kind == json::TokenKind::kBeginObject);
      }
      needValue = false;
    }
    if (open.empty()) return {};
    if (!d.More()) {
      if (Result<json::Token> close = d.Next(); !close.ok()) return close.error();
      open.pop_back();
      isObject.pop_back();
      continue;
    }
    if (isObject.back()) {
      Result<json::Token> key = d.Next();
      if (!key.ok()) return key.error();
      std::string& name = key.value().text;
      if (open.back().contains(name)) {
        return Error::New("duplicate key " + platform::strconv::Quote(name));
      }
      open.back().insert(std::move(name));
    }
    needValue = true;
  }
}

namespace {

// A record, list or map of the shape check whose members are being cleaned.
struct Frame {
  explicit Frame(const json::TypeInfo* t) : type(t) {}
  const json::TypeInfo* type;
  // Cleaned members (key and text); a list keeps empty keys.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string key;  // key of the member being read
};

const json::TypeInfo* findMember(const json::TypeInfo& record, std::string_view key) {
  for (std::size_t i = 0; i < record.memberCount; ++i) {
    if (record.members[i].key == key) return &record.members[i].type();
  }
  return nullptr;
}

std::string_view foundName(json::TokenKind kind) {
  switch (kind) {
    case json::TokenKind::kBeginObject:
      return "object";
    case json::TokenKind::kBeginArray:
      return "array";
    case json::TokenKind::kString:
      return "string";
    case json::TokenKind::kNumber:
      return "number";
    default:
      return "bool";
  }
}

std::string writeFrame(Frame& f) {
  const bool list = f.type->kind == json::Kind::kList;
  if (!list) {
    std::stable_sort(f.fields.begin(), f.fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::string out;
  out += list ? '[' : '{';
  for (std::size_t i = 0; i < f.fields.size(); ++i) {
    if (i > 0) out += ',';
    if (!list) {
      json::AppendQuoted(out, f.fields[i].first);
      out += ':';
    }
    out += f.fields[i].second;
  }
  out += list ? ']' : '}';
  return out;
}

}  // namespace

// One pass over the tokens of `raw`. A record, list or map opens a frame that
// collects its cleaned members; every other value is judged by its declared
// kind and copied compacted. Only the writing of each level's text is repeated
// per nesting level.
Result<std::string> exactFields(std::string_view raw, const json::TypeInfo& t, bool unknown) {
  json::Decoder d(raw);
  std::vector<Frame> stack;
  const json::TypeInfo* next = &t;  // kind of the value to read; none: an undeclared member
  std::string done;                 // cleaned text of the value just read
  for (;;) {
    bool opened = false;
    bool dropped = next == nullptr;
    if (dropped) {
      if (Result<std::string_view> skipped = d.NextValue(); !skipped.ok()) return skipped.error();
    } else {
      const json::TypeInfo* k = next;
      bool optional = false;
      while (k->kind == json::Kind::kOptional) {
        optional = true;
        k = &k->elem();
      }
      const bool list = k->kind == json::Kind::kList;
      if (list || k->kind == json::Kind::kRecord || k->kind == json::Kind::kMap) {
        Result<json::Token> tok = d.Next();
        if (!tok.ok()) return tok.error();
        const json::TokenKind kind = tok.value().kind;
        if (kind == json::TokenKind::kNull) {
          if (!optional && k->kind == json::Kind::kRecord) {
            return Error::New("null for " + std::string(k->name));
          }
          done = "null";
        } else if (kind != (list ? json::TokenKind::kBeginArray : json::TokenKind::kBeginObject)) {
          return Error::New("json: cannot unmarshal " + std::string(foundName(kind)) +
                            " into value of type " + (list ? "array" : "object"));
        } else {
          stack.emplace_back(k);
          opened = true;
        }
      } else {
        Result<std::string_view> value = d.NextValue();
        if (!value.ok()) return value.error();
        if (value.value() == "null" && !optional && k->kind != json::Kind::kRaw &&
            k->kind != json::Kind::kValue) {
          return Error::New("null for " + std::string(k->name));
        }
        done.clear();
        json::AppendCompact(done, value.value());
      }
    }
    // Hand the finished value to its container, closing containers that end
    // here, until the next member is due.
    for (bool finished = !opened;;) {
      if (stack.empty()) return done;
      Frame& f = stack.back();
      if (finished && !dropped) f.fields.emplace_back(std::move(f.key), std::move(done));
      if (!d.More()) {
        if (Result<json::Token> close = d.Next(); !close.ok()) return close.error();
        done = writeFrame(f);
        stack.pop_back();
        finished = true;
        dropped = false;
        continue;
      }
      if (f.type->kind == json::Kind::kList) {
        next = &f.type->elem();
        break;
      }
      Result<json::Token> key = d.Next();
      if (!key.ok()) return key.error();
      f.key = std::move(key.value().text);
      if (f.type->kind == json::Kind::kMap) {
        next = &f.type->elem();
        break;
      }
      next = findMember(*f.type, f.key);
      if (next == nullptr && unknown) {
        return Error::New("unknown field " + platform::strconv::Quote(f.key));
      }
      break;
    }
  }
}

Error decodeStrictAs(std::string_view b, const json::TypeInfo& t, void* target, bool unknown) {
  if (!platform::unicode::ValidUTF8(b)) return Error::New("invalid_json: invalid UTF-8");
  json::Decoder d(b);
  if (Error err = walkJSON(d)) return Wrapf("invalid_json: ", err);
  if (Result<json::Token> more = d.Next(); more.ok() || !more.error().SameAs(json::ErrEOF())) {
    return Error::New("invalid_json: trailing value");
  }
  Result<std::string> cleaned = exactFields(b, t, unknown);
  if (!cleaned.ok()) return Wrapf("invalid_json: ", cleaned.error());
  if (Error err = json::Bind(cleaned.value(), t, target, json::KeyMatch::kExact)) {
    return Wrapf("invalid_json: ", err);
  }
  return {};
}

}  // namespace runtimeprotocol
