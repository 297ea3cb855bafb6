// Error values: an immutable text plus the inner errors it wraps.
//
// A default-constructed Error means "no fault" and tests false. Copies share one
// node, so identity (the same construction) survives copying; Is() walks the
// wrapped chain by identity. Nothing here throws. A returned Error must be
// looked at: dropping one on purpose takes a cast to void.
#ifndef VESCORA_INTERNAL_PLATFORM_ERRORS_ERRORS_H_
#define VESCORA_INTERNAL_PLATFORM_ERRORS_ERRORS_H_

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::errors {

class [[nodiscard]] Error {
 public:
  Error() = default;

  // A plain error with no inner error.
  static Error New(std::string text);
  // An error with its own text that keeps `inner` reachable for Is().
  static Error Wrap(std::string text, std::vector<Error> inner);

  explicit operator bool() const { return node_ != nullptr; }
  // The full text; empty for "no fault".
  const std::string& Text() const;
  // The errors this one wraps, in the order they were given.
  const std::vector<Error>& Wrapped() const;

  // Identity: true when both stem from the same New/Wrap call (or both are none).
  bool SameAs(const Error& other) const { return node_ == other.node_; }

 private:
  struct Node {
    std::string text;
    std::vector<Error> inner;
  };
  std::shared_ptr<const Node> node_;
};

// Wraps `inner` as "<before><inner text><after>", as the "%w" forms do.
Error Wrapf(std::string_view before, const Error& inner, std::string_view after = "");

// True when `err` is `target` or wraps it at any depth.
bool Is(const Error& err, const Error& target);

}  // namespace platform::errors

namespace platform {

using errors::Error;

// A value or the fault that prevented it. Never both, never neither.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  // `err` must be a fault: an empty one would make `if (!r.ok()) return
  // r.error();` pass on as success, so it ends the process in every build.
  Result(Error err) : state_(std::in_place_index<1>, std::move(err)) {  // NOLINT
    if (!std::get<1>(state_)) std::abort();
  }

  bool ok() const { return state_.index() == 0; }
  const Error& error() const {
    static const Error kNone;
    return ok() ? kNone : std::get<1>(state_);
  }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace platform

#endif  // VESCORA_INTERNAL_PLATFORM_ERRORS_ERRORS_H_
