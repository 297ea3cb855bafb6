// Strict decoding runs three passes over the whole input, each before the
// next: the token walk (syntax, duplicate keys, depth), the shape check
// (undeclared keys, misplaced nulls, container kinds; it writes the cleaned
// document) and the typed stage (the binding reader over the cleaned text).
// Every pass keeps an explicit stack, so 10000 nested containers cost heap only.
#include "pkg/runtimeprotocol/wire.h"

#include <algorithm>
#include <optional>
#include <set>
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
  // One key set per open container; arrays keep an unused empty set. Ordered
  // sets: keys come from the input, and a hash with a fixed seed lets crafted
  // keys collide and turn one object of 1 MiB into seconds of comparisons.
  std::vector<std::set<std::string, std::less<>>> open;
  std::vector<bool> is_object;
  bool need_value = true;
  for (;;) {
    if (need_value) {
      Result<json::Token> tok = d.Next(/*decode_strings=*/false);
      if (!tok.ok()) return tok.error();
      const json::TokenKind kind = tok.value().kind;
      if (kind == json::TokenKind::kBeginArray || kind == json::TokenKind::kBeginObject) {
        open.emplace_back();
        is_object.push_back(kind == json::TokenKind::kBeginObject);
      }
      need_value = false;
    }
    if (open.empty()) return {};
    if (!d.More()) {
      if (Result<json::Token> close = d.Next(); !close.ok()) return close.error();
      open.pop_back();
      is_object.pop_back();
      continue;
    }
    if (is_object.back()) {
      Result<json::Token> key = d.Next();
      if (!key.ok()) return key.error();
      std::string& name = key.value().text;
      if (open.back().contains(name)) {
        return Error::New("duplicate key " + platform::strconv::Quote(name));
      }
      open.back().insert(std::move(name));
    }
    need_value = true;
  }
}

namespace {

inline constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

// One cleaned value: its compact text, or a closed record, list or map.
struct Piece {
  std::string key;  // member or map key; empty in a list
  std::string text;
  std::size_t node = kNoNode;  // index into the closed containers
};

// A record, list or map whose members are cleaned; sorted by key once closed.
struct Container {
  bool list;
  std::vector<Piece> pieces;
};

// A record, list or map of the shape check whose members are being read.
struct Frame {
  explicit Frame(const json::TypeInfo* t) : type(t) {}
  const json::TypeInfo* type;
  std::vector<Piece> fields;
  std::string key;  // key of the member being read
};

const json::TypeInfo* FindMember(const json::TypeInfo& record, std::string_view key) {
  for (std::size_t i = 0; i < record.member_count; ++i) {
    if (record.members[i].key == key) return &record.members[i].type();
  }
  return nullptr;
}

Piece CloseFrame(Frame& f, std::vector<Container>& closed) {
  const bool list = f.type->kind == json::Kind::kList;
  if (!list) {
    std::stable_sort(f.fields.begin(), f.fields.end(),
                     [](const Piece& x, const Piece& y) { return x.key < y.key; });
  }
  closed.push_back({list, std::move(f.fields)});
  Piece done;
  done.node = closed.size() - 1;
  return done;
}

// Writes the cleaned tree once, so each byte is copied once whatever the depth.
std::string WriteCleaned(const Piece& root, const std::vector<Container>& closed) {
  if (root.node == kNoNode) return root.text;
  struct Cursor {
    std::size_t node;
    std::size_t next;
  };
  std::string out;
  out += closed[root.node].list ? '[' : '{';
  std::vector<Cursor> open{{root.node, 0}};
  while (!open.empty()) {
    Cursor& c = open.back();
    const Container& n = closed[c.node];
    if (c.next == n.pieces.size()) {
      out += n.list ? ']' : '}';
      open.pop_back();
      continue;
    }
    const Piece& p = n.pieces[c.next++];
    if (c.next > 1) out += ',';
    if (!n.list) {
      json::AppendQuoted(out, p.key);
      out += ':';
    }
    if (p.node == kNoNode) {
      out += p.text;
    } else {
      out += closed[p.node].list ? '[' : '{';
      open.push_back({p.node, 0});
    }
  }
  return out;
}

}  // namespace

// One pass over the tokens of `raw`. A record, list or map opens a frame that
// collects its cleaned members; every other value is judged by its declared
// kind and kept compacted. The cleaned text is written once at the end.
Result<std::string> exactFields(const json::TrustedText& raw, const json::TypeInfo& t,
                                bool unknown) {
  json::Decoder d(raw);
  std::vector<Frame> stack;
  std::vector<Container> closed;
  const json::TypeInfo* next = &t;  // kind of the value to read; none: an undeclared member
  Piece done;                       // the value just read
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
          done = Piece();
          done.text = "null";
        } else if (kind != (list ? json::TokenKind::kBeginArray : json::TokenKind::kBeginObject)) {
          return json::TypeMismatch(json::KindName(kind), list ? "array" : "object");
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
        done = Piece();
        json::AppendCompact(done.text, value.value());
      }
    }
    // Hand the finished value to its container, closing containers that end
    // here, until the next member is due.
    for (bool finished = !opened;;) {
      if (stack.empty()) return WriteCleaned(done, closed);
      Frame& f = stack.back();
      if (finished && !dropped) {
        // WriteCleaned joins a list's items with commas, so plain items in a
        // row can share one piece: a list of a million numbers then costs one.
        const bool joins = f.type->kind == json::Kind::kList && done.node == kNoNode &&
                           !f.fields.empty() && f.fields.back().node == kNoNode;
        if (joins) {
          f.fields.back().text.append(1, ',').append(done.text);
        } else {
          done.key = std::move(f.key);
          f.fields.push_back(std::move(done));
        }
      }
      if (!d.More()) {
        if (Result<json::Token> close = d.Next(); !close.ok()) return close.error();
        done = CloseFrame(f, closed);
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
      next = FindMember(*f.type, f.key);
      if (next == nullptr && unknown) {
        return Error::New("unknown field " + platform::strconv::Quote(f.key));
      }
      break;
    }
  }
}

Result<json::TrustedText> WalkStrict(std::string_view b) {
  if (!platform::unicode::ValidUTF8(b)) return Error::New("invalid_json: invalid UTF-8");
  json::Decoder d(b, json::Decoder::Index::kContainerEnds);
  if (Error err = walkJSON(d)) return Wrapf("invalid_json: ", err);
  if (Result<json::Token> more = d.Next(); more.ok() || !more.error().SameAs(json::ErrEOF())) {
    return Error::New("invalid_json: trailing value");
  }
  std::optional<json::TrustedText> text = d.Trusted();
  if (!text) return Error::New("invalid_json: trailing value");  // the walk above leaves none
  return std::move(*text);
}

Error DecodeTrustedAs(const json::TrustedText& b, const json::TypeInfo& t, void* target,
                      bool unknown) {
  Result<std::string> cleaned = exactFields(b, t, unknown);
  if (!cleaned.ok()) return Wrapf("invalid_json: ", cleaned.error());
  if (Error err = json::Bind(cleaned.value(), t, target, json::KeyMatch::kExact)) {
    return Wrapf("invalid_json: ", err);
  }
  return {};
}

Error DecodeStrictAs(std::string_view b, const json::TypeInfo& t, void* target, bool unknown) {
  Result<json::TrustedText> text = WalkStrict(b);
  if (!text.ok()) return text.error();
  return DecodeTrustedAs(text.value(), t, target, unknown);
}

}  // namespace runtimeprotocol
