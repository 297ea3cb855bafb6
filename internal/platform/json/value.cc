// Value's special members walk the tree with explicit work lists, so a value
// nested 10000 deep is copied, compared and freed without deep recursion.
#include <utility>
#include <vector>

#include "internal/platform/json/record.h"

namespace platform::json {
namespace {

// Copies the scalars and the member keys, and sizes `to`'s items and members to match, leaving
// each child value to be filled by the caller's work list.
void CopyShallow(const Value& from, Value& to) {
  to.kind = from.kind;
  to.boolean = from.boolean;
  to.text = from.text;
  to.items.resize(from.items.size());
  to.members.resize(from.members.size());
  for (std::size_t i = 0; i < from.members.size(); ++i) {
    to.members[i].first = from.members[i].first;
  }
}

}  // namespace

Value::Value(const Value& other) {
  // Each entry pairs a source with its destination; the pointers into `to`'s vectors stay valid
  // because each vector is resized once, before its elements are queued.
  std::vector<std::pair<const Value*, Value*>> pending{{&other, this}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    CopyShallow(*from, *to);
    for (std::size_t i = 0; i < from->items.size(); ++i) {
      pending.emplace_back(&from->items[i], &to->items[i]);
    }
    for (std::size_t i = 0; i < from->members.size(); ++i) {
      pending.emplace_back(&from->members[i].second, &to->members[i].second);
    }
  }
}

Value& Value::operator=(const Value& other) {
  // Builds the copy with the non-recursive constructor first, so a copy that throws leaves *this
  // unchanged.
  if (this != &other) *this = Value(other);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  // Moving out first keeps `other` valid even when it lives inside *this; the
  // old content then dies with `old`.
  Value old(std::move(other));
  std::swap(kind, old.kind);
  std::swap(boolean, old.boolean);
  std::swap(text, old.text);
  std::swap(items, old.items);
  std::swap(members, old.members);
  return *this;
}

Value::~Value() {
  if (items.empty() && members.empty()) return;
  std::vector<Value> pending;
  // Children move into the flat `pending` list before the vectors clear, so depth is unrolled on
  // the heap, not the call stack.
  auto detach = [&pending](Value& v) {
    for (Value& item : v.items) pending.push_back(std::move(item));
    for (auto& member : v.members) pending.push_back(std::move(member.second));
    v.items.clear();
    v.members.clear();
  };
  detach(*this);
  while (!pending.empty()) {
    // `v` is detached, then destroyed at the end of the iteration.
    Value v = std::move(pending.back());
    pending.pop_back();
    detach(v);
  }
}

bool Value::operator==(const Value& other) const {
  // Members are matched by position as well as key, so the same members in another order compare
  // unequal.
  std::vector<std::pair<const Value*, const Value*>> pending{{this, &other}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    if (a->kind != b->kind || a->boolean != b->boolean || a->text != b->text ||
        a->items.size() != b->items.size() || a->members.size() != b->members.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a->items.size(); ++i) {
      pending.emplace_back(&a->items[i], &b->items[i]);
    }
    for (std::size_t i = 0; i < a->members.size(); ++i) {
      if (a->members[i].first != b->members[i].first) return false;
      pending.emplace_back(&a->members[i].second, &b->members[i].second);
    }
  }
  return true;
}

}  // namespace platform::json
