// The binder keeps one explicit stack of open records, lists and maps, so its
// depth costs heap rather than call stack; scalars are bound where they stand.
#include "internal/platform/json/bind.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "internal/platform/json/decoder.h"
#include "internal/platform/json/json.h"
#include "internal/platform/strconv/strconv.h"
#include "internal/platform/unicode/unicode.h"

namespace platform::json {
namespace {

// Binds a JSON document onto typed storage. BindValue stores each scalar where it stands; for a
// record, list or map it pushes a Frame instead. Run then fills the top frame member by member,
// and pops it at its closing bracket. path_ holds the keys from the root to the value being bound,
// and is used only to name the field in a type mismatch.
class Binder {
 public:
  // The reader finds the end of a skipped container by its brackets alone, so the text must
  // already have been accepted by a checking reader.
  Binder(std::string_view text, const TypeInfo& root, KeyMatch match)
      : d_(Decoder::SkippingByBrackets(text)), root_(root), match_(match) {}

  Error Run(void* target) {
    // A scalar root leaves stack_ empty and Run returns at once; nothing after the root value is
    // read or tested.
    if (Error err = BindValue(root_, target)) return err;
    while (!stack_.empty()) {
      // Taken by value, because BindValue may push onto stack_ and move its elements.
      const Frame f = stack_.back();
      if (!d_.More()) {
        // With no further element, the decoder's next token is this container's closing bracket;
        // if the input has ended instead, Next returns ErrEOF and the binding fails with it.
        if (Result<Token> close = d_.Next(); !close.ok()) return close.error();
        stack_.pop_back();
        continue;
      }
      // Drops the key of the previous sibling, and any deeper keys left by frames already closed,
      // so path_ again ends at this container.
      path_.resize(f.path_len);
      if (f.type->kind == Kind::kList) {
        // Each element is appended and bound in place; list positions add nothing to path_, so a
        // mismatch inside a list names the list's own field.
        if (Error err = BindValue(f.type->elem(), f.type->append(f.target))) return err;
        continue;
      }
      // Inside a record or map the decoder yields only a string here, the key.
      Result<Token> key = d_.Next();
      if (!key.ok()) return key.error();
      std::string& name = key.value().text;
      if (f.type->kind == Kind::kMap) {
        // The key is copied into path_ before it is moved into the map slot; in the other order
        // path_ would hold a moved-from string.
        path_.push_back(name);
        if (Error err = BindValue(f.type->elem(), f.type->slot(f.target, std::move(name)))) {
          return err;
        }
        continue;
      }
      // Looked up before `name` is moved into path_ below.
      const MemberInfo* m = Find(*f.type, name);
      if (m == nullptr) {
        // An unmatched key's whole value is passed over with NextValue, containers included, and
        // nothing is added to path_.
        if (Result<std::string_view> skipped = d_.NextValue(); !skipped.ok()) {
          return skipped.error();
        }
        continue;
      }
      path_.push_back(std::move(name));
      if (Error err = BindValue(m->type(), m->field(f.target))) return err;
    }
    return {};
  }

 private:
  // One open container; path_len lets Run cut path_ back before each of its members.
  struct Frame {
    const TypeInfo* type;  // a record, list or map
    void* target;          // the record, or the present vector or map
    std::size_t path_len;  // keys from the root to this container
  };

  // The exact pass runs first, so an exact key wins even over an earlier member that matches only
  // by case: with members "ID" then "id", the key "id" picks "id". Under kIgnoringCase the second
  // pass compares both sides upper-cased and takes the first declared member that matches, so
  // "Name" finds a member keyed "NAME".
  const MemberInfo* Find(const TypeInfo& record, std::string_view key) const {
    for (std::size_t i = 0; i < record.member_count; ++i) {
      if (record.members[i].key == key) return &record.members[i];
    }
    if (match_ == KeyMatch::kExact) return nullptr;
    const std::string folded = unicode::ToUpper(key);
    for (std::size_t i = 0; i < record.member_count; ++i) {
      if (unicode::ToUpper(record.members[i].key) == folded) return &record.members[i];
    }
    return nullptr;
  }

  Error Mismatch(std::string_view found, const TypeInfo& want) const {
    // A mismatch at the root names no field.
    if (path_.empty()) return TypeMismatch(found, want.name);
    std::string field(root_.name);
    // With root type "Config" and path_ {"server", "port"}, the field reads "Config.server.port";
    // map keys appear in the path like member keys.
    for (const std::string& key : path_) field.append(".").append(key);
    return TypeMismatch(found, want.name, field);
  }

  Error NumberMismatch(const Token& tok, const TypeInfo& want) const {
    // The literal is shown as written, for example "number 1.5" for an int64 target or "number
    // 4294967296" for a uint32 one.
    std::string found = "number ";
    found.append(tok.raw);
    return Mismatch(found, want);
  }

  // Reads the next value into `target`; a record, list or map is opened here
  // and filled by Run.
  Error BindValue(const TypeInfo& type, void* target) {
    const TypeInfo* t = &type;
    // Raw and untyped targets take the whole value's text at once rather than a token, so a
    // container is read through NextValue and null arrives as the text "null".
    if (t->kind == Kind::kRaw || t->kind == Kind::kValue) {
      Result<std::string_view> raw = d_.NextValue();
      if (!raw.ok()) return raw.error();
      if (t->kind == Kind::kRaw) {
        static_cast<RawMessage*>(target)->text.assign(raw.value());
        return {};
      }
      // The taken text is parsed again by ParseValue, with a checking Decoder of its own.
      Result<Value> v = ParseValue(raw.value());
      if (!v.ok()) return v.error();
      *static_cast<Value*>(target) = std::move(v).value();
      return {};
    }
    Result<Token> next = d_.Next();
    if (!next.ok()) return next.error();
    Token& tok = next.value();
    // Each optional layer is made present and the loop descends to its content; a null token stops
    // at the outermost layer and resets it, since the token never changes inside the loop.
    while (t->kind == Kind::kOptional) {
      if (tok.kind == TokenKind::kNull) {
        t->reset(target);
        return {};
      }
      target = t->emplace(target);
      t = &t->elem();
    }
    if (tok.kind == TokenKind::kNull) {
      // Null on a plain target makes a list or map absent, and leaves every other kind, a record
      // included, untouched.
      if (t->kind == Kind::kList || t->kind == Kind::kMap) t->reset(target);
      return {};
    }
    switch (t->kind) {
      case Kind::kString:
        if (tok.kind != TokenKind::kString) return Mismatch(KindName(tok.kind), *t);
        *static_cast<std::string*>(target) = std::move(tok.text);
        return {};
      case Kind::kInt64: {
        if (tok.kind != TokenKind::kNumber) return Mismatch(KindName(tok.kind), *t);
        // A literal that ParseInt64 refuses is reported with its text rather than converted.
        const std::optional<std::int64_t> v = strconv::ParseInt64(tok.raw);
        if (!v) return NumberMismatch(tok, *t);
        *static_cast<std::int64_t*>(target) = *v;
        return {};
      }
      case Kind::kUint32: {
        if (tok.kind != TokenKind::kNumber) return Mismatch(KindName(tok.kind), *t);
        const std::optional<std::uint64_t> v = strconv::ParseUint64(tok.raw);
        // The value is parsed as 64-bit and then range-checked: "4294967296" parses but exceeds
        // UINT32_MAX and is refused.
        if (!v || *v > UINT32_MAX) return NumberMismatch(tok, *t);
        *static_cast<std::uint32_t*>(target) = static_cast<std::uint32_t>(*v);
        return {};
      }
      case Kind::kBool:
        if (tok.kind != TokenKind::kTrue && tok.kind != TokenKind::kFalse) {
          return Mismatch(KindName(tok.kind), *t);
        }
        *static_cast<bool*>(target) = tok.kind == TokenKind::kTrue;
        return {};
      case Kind::kNumberText:
        if (tok.kind != TokenKind::kNumber) return Mismatch(KindName(tok.kind), *t);
        // The literal is kept as written, with no conversion.
        static_cast<NumberText*>(target)->literal.assign(tok.raw);
        return {};
      case Kind::kRecord:
        if (tok.kind != TokenKind::kBeginObject) return Mismatch(KindName(tok.kind), *t);
        // The record is not cleared, so members the JSON leaves out keep their earlier values.
        stack_.push_back({t, target, path_.size()});
        return {};
      case Kind::kList: {
        if (tok.kind != TokenKind::kBeginArray) return Mismatch(KindName(tok.kind), *t);
        // The list is made present and emptied, so the elements read replace earlier content
        // instead of extending it.
        void* list = t->emplace(target);
        t->clear(list);
        stack_.push_back({t, list, path_.size()});
        return {};
      }
      case Kind::kMap:
        if (tok.kind != TokenKind::kBeginObject) return Mismatch(KindName(tok.kind), *t);
        // Unlike a list, the map is made present but not emptied here.
        stack_.push_back({t, t->emplace(target), path_.size()});
        return {};
      default:
        return Mismatch(KindName(tok.kind), *t);
    }
  }

  Decoder d_;
  // Held by reference; the TypeInfo must outlive the Binder.
  const TypeInfo& root_;
  KeyMatch match_;
  std::vector<Frame> stack_;
  std::vector<std::string> path_;
};

// Decides what omit_empty leaves out: zero, false, an empty string or literal, an untyped null, an
// absent optional, and an absent or zero-sized list or map. A record is never empty.
bool IsEmpty(const TypeInfo& t, const void* v) {
  switch (t.kind) {
    case Kind::kString:
      return static_cast<const std::string*>(v)->empty();
    case Kind::kInt64:
      return *static_cast<const std::int64_t*>(v) == 0;
    case Kind::kUint32:
      return *static_cast<const std::uint32_t*>(v) == 0;
    case Kind::kBool:
      return !*static_cast<const bool*>(v);
    case Kind::kNumberText:
      return static_cast<const NumberText*>(v)->literal.empty();
    case Kind::kRaw:
      return static_cast<const RawMessage*>(v)->text.empty();
    case Kind::kValue:
      return static_cast<const Value*>(v)->kind == Value::Kind::kNull;
    case Kind::kOptional:
      return !t.has(v);
    case Kind::kList:
    case Kind::kMap:
      return !t.has(v) || t.size(t.get(v)) == 0;
    case Kind::kRecord:
      return false;
  }
  return false;
}

// The writer keeps an explicit stack of what is still to be written, so a
// value nested 10000 deep (a recursive record or an untyped tree) costs heap,
// not call stack. Each entry is written after `before` (a comma or nothing),
// then its key when it has one; an entry without a type is a closing bracket.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // Each pass pops an entry and writes its separator and key. Write then either finishes a scalar,
  // or opens a container and queues its children and closing bracket. For a record with members a
  // and b, Write queues a, b, "}"; the reverse leaves "}", b, a, so a pops first and the bracket
  // last.
  void Run(const TypeInfo& t, const void* v) {
    pending_.push_back({.type = &t, .value = v});
    while (!pending_.empty()) {
      // Copied, because Write pushes onto pending_.
      const Entry e = pending_.back();
      pending_.pop_back();
      out_ += e.before;
      if (e.keyed) {
        AppendQuoted(out_, e.key);
        out_ += ':';
      }
      // A closing bracket was already written as its `before` text and needs nothing more.
      if (e.type == nullptr) continue;
      // What a container holds is queued in writing order, then turned round
      // so that the stack yields it first to last.
      const std::size_t first = pending_.size();
      Write(*e.type, e.value);
      std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
    }
  }

 private:
  // Every view must stay valid until Run ends: before points at string literals, and key at member
  // keys or keys held in the value being written.
  struct Entry {
    std::string_view before = {};
    bool keyed = false;
    std::string_view key = {};  // a record's member key, or a key a map or tree holds
    const TypeInfo* type = nullptr;
    const void* value = nullptr;
  };

  void Open(char bracket) {
    // Resetting the count lets the first child go without a comma; this holds because Write queues
    // all of a container's children before any of them is opened.
    out_ += bracket;
    children_ = 0;
  }
  void Child(const TypeInfo& t, const void* v, bool keyed = false, std::string_view key = {}) {
    pending_.push_back({children_++ == 0 ? "" : ",", keyed, key, &t, v});
  }
  void Close(std::string_view bracket) { pending_.push_back({.before = bracket}); }

  // Writes a scalar, or opens a container and queues what it holds.
  void Write(const TypeInfo& t, const void* v) {
    switch (t.kind) {
      case Kind::kString:
        AppendQuoted(out_, *static_cast<const std::string*>(v));
        return;
      case Kind::kInt64:
        out_ += strconv::FormatInt(*static_cast<const std::int64_t*>(v));
        return;
      case Kind::kUint32:
        out_ += strconv::FormatUint(*static_cast<const std::uint32_t*>(v));
        return;
      case Kind::kBool:
        out_ += *static_cast<const bool*>(v) ? "true" : "false";
        return;
      case Kind::kNumberText: {
        const std::string& literal = static_cast<const NumberText*>(v)->literal;
        // An empty literal is written as 0 so the output stays valid JSON.
        out_ += literal.empty() ? "0" : literal;
        return;
      }
      case Kind::kRaw: {
        const std::string& text = static_cast<const RawMessage*>(v)->text;
        if (text.empty()) {
          // An empty raw message is written as null.
          out_ += "null";
        } else {
          AppendCompact(out_, text);
        }
        return;
      }
      case Kind::kValue:
        WriteTree(t, *static_cast<const Value*>(v));
        return;
      case Kind::kOptional:
        if (!t.has(v)) {
          out_ += "null";
          return;
        }
        // The content alone, with no separator of its own.
        pending_.push_back({.type = &t.elem(), .value = t.get(v)});
        return;
      case Kind::kRecord:
        Open('{');
        for (std::size_t i = 0; i < t.member_count; ++i) {
          const MemberInfo& m = t.members[i];
          const void* field = m.const_field(v);
          // Skipped members queue nothing and leave the comma count alone: with the first member
          // omitted, the second gets no comma.
          if (m.omit_empty && IsEmpty(m.type(), field)) continue;
          Child(m.type(), field, true, m.key);
        }
        Close("}");
        return;
      case Kind::kList: {
        if (!t.has(v)) {
          out_ += "null";
          return;
        }
        const void* list = t.get(v);
        Open('[');
        for (std::size_t i = 0; i < t.size(list); ++i) Child(t.elem(), t.item(list, i));
        Close("]");
        return;
      }
      case Kind::kMap:
        if (!t.has(v)) {
          out_ += "null";
          return;
        }
        Open('{');
        // The callback is a plain function taking a context pointer, so the element type travels
        // through map_elem_ instead of a capture.
        map_elem_ = &t.elem();
        t.each(t.get(v), this, [](void* context, std::string_view key, const void* value) {
          auto& self = *static_cast<Writer*>(context);
          self.Child(*self.map_elem_, value, true, key);
        });
        Close("}");
        return;
    }
  }

  // An untyped value; `t` describes Value itself and serves its items too.
  void WriteTree(const TypeInfo& t, const Value& v) {
    switch (v.kind) {
      case Value::Kind::kNull:
        out_ += "null";
        return;
      case Value::Kind::kBool:
        out_ += v.boolean ? "true" : "false";
        return;
      case Value::Kind::kNumber:
        out_ += v.text;
        return;
      case Value::Kind::kString:
        AppendQuoted(out_, v.text);
        return;
      case Value::Kind::kArray:
        Open('[');
        // The entries point into v.items, so the tree must not change while Run is in progress.
        for (const Value& item : v.items) Child(t, &item);
        Close("]");
        return;
      case Value::Kind::kObject:
        Open('{');
        for (const auto& [key, value] : v.members) Child(t, &value, true, key);
        Close("}");
        return;
    }
  }

  std::string& out_;
  std::vector<Entry> pending_;
  std::size_t children_ = 0;            // of the container being opened
  const TypeInfo* map_elem_ = nullptr;  // of the map being opened
};

}  // namespace

Error Bind(std::string_view text, const TypeInfo& t, void* target, KeyMatch match) {
  return Binder(text, t, match).Run(target);
}

// Builds the tree token by token with a checking Decoder; `open` holds pointers to containers
// still being filled. While a container is open it is always the last element of its parent's
// items or members. Its parent gains no element until it closes, so those pointers do not dangle
// when a vector grows.
Result<Value> ParseValue(std::string_view text) {
  Decoder d(text);
  Value root;
  std::vector<Value*> open;  // containers being filled, innermost last
  std::string key;
  bool have_key = false;
  bool started = false;
  for (;;) {
    Result<Token> next = d.Next();
    if (!next.ok()) {
      // The end of input is success only once a value has begun and every container has closed;
      // empty input returns ErrEOF itself.
      if (next.error().SameAs(ErrEOF()) && started && open.empty()) return root;
      return next.error();
    }
    Token& tok = next.value();
    if (tok.kind == TokenKind::kEndArray || tok.kind == TokenKind::kEndObject) {
      // The decoder only returns a closing bracket for a container it opened, so `open` is never
      // empty here.
      open.pop_back();
      continue;
    }
    Value* v = &root;
    if (!open.empty()) {
      Value& parent = *open.back();
      // In an object, the first token of each pair is its key; it is held until the value token
      // arrives.
      if (parent.kind == Value::Kind::kObject && !have_key) {
        key = std::move(tok.text);
        have_key = true;
        continue;
      }
      if (parent.kind == Value::Kind::kArray) {
        v = &parent.items.emplace_back();
      } else {
        v = &parent.members.emplace_back(std::move(key), Value()).second;
        have_key = false;
      }
    } else if (started) {
      // The decoder accepts several top-level values in a row, so a second one is refused here: "1
      // 2" fails with "invalid character '2' after top-level value".
      return SyntaxError(static_cast<unsigned char>(tok.raw[0]), "after top-level value");
    }
    started = true;
    switch (tok.kind) {
      case TokenKind::kBeginArray:
        v->kind = Value::Kind::kArray;
        open.push_back(v);
        break;
      case TokenKind::kBeginObject:
        v->kind = Value::Kind::kObject;
        open.push_back(v);
        break;
      case TokenKind::kString:
        v->kind = Value::Kind::kString;
        v->text = std::move(tok.text);
        break;
      case TokenKind::kNumber:
        v->kind = Value::Kind::kNumber;
        v->text.assign(tok.raw);
        break;
      case TokenKind::kTrue:
      case TokenKind::kFalse:
        v->kind = Value::Kind::kBool;
        v->boolean = tok.kind == TokenKind::kTrue;
        break;
      // A null token leaves the new Value as default-constructed.
      default:
        break;
    }
  }
}

// One Writer per call, appending to `out` without clearing it.
void AppendValue(std::string& out, const TypeInfo& t, const void* v) { Writer(out).Run(t, v); }

}  // namespace platform::json
