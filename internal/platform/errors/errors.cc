/*
 * Builds error values as shared, immutable nodes and answers identity questions over them. Each
 * New or Wrap call allocates a fresh node, so every call yields a distinct identity that copies
 * keep. Text and Wrapped fall back to static empties for the no-fault Error, and Is searches the
 * wrapped tree for the target node.
 */
#include "internal/platform/errors/errors.h"

namespace platform::errors {

Error Error::New(std::string text) {
  Error e;
  e.node_ = std::make_shared<const Node>(Node{std::move(text), {}});
  return e;
}

Error Error::Wrap(std::string text, std::vector<Error> inner) {
  Error e;
  e.node_ = std::make_shared<const Node>(Node{std::move(text), std::move(inner)});
  return e;
}

const std::string& Error::Text() const {
  // Static, so the returned reference stays valid for a no-fault Error that has no node.
  static const std::string kEmpty;
  return node_ ? node_->text : kEmpty;
}

const std::vector<Error>& Error::Wrapped() const {
  static const std::vector<Error> kNone;
  return node_ ? node_->inner : kNone;
}

Error Wrapf(std::string_view before, const Error& inner, std::string_view after) {
  std::string text;
  text.reserve(before.size() + inner.Text().size() + after.size());
  text.append(before).append(inner.Text()).append(after);
  // Keeping `inner` lets Is find it through the new error.
  return Error::Wrap(std::move(text), {inner});
}

bool Is(const Error& err, const Error& target) {
  // A no-fault error matches only a no-fault target.
  if (!err) return !target;
  // Wrapping chains are short (a few levels), so an explicit stack suffices.
  std::vector<const Error*> stack{&err};
  while (!stack.empty()) {
    const Error* e = stack.back();
    stack.pop_back();
    if (e->SameAs(target)) return true;
    for (const Error& inner : e->Wrapped()) stack.push_back(&inner);
  }
  return false;
}

}  // namespace platform::errors
