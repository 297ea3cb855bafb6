// Small helpers shared by the manifest rules (manifest_validate.cc,
// manifest_permissions.cc) and the payload schemas (schema.cc); not part of
// the package's interface.
#ifndef VESCORA_PKG_RUNTIMEPROTOCOL_MANIFEST_RULES_H_
#define VESCORA_PKG_RUNTIMEPROTOCOL_MANIFEST_RULES_H_

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace runtimeprotocol::rules {

// The entries of an optional list; an absent list has none.
template <class T>
const std::vector<T>& Entries(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> kNone;
  return list ? *list : kNone;
}

template <class T>
std::size_t Count(const std::optional<std::vector<T>>& list) {
  return list ? list->size() : 0;
}

// Exact, byte-for-byte membership in a short list of accepted values.
inline bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> accepted) {
  for (std::string_view a : accepted) {
    if (s == a) return true;
  }
  return false;
}

}  // namespace runtimeprotocol::rules

#endif  // VESCORA_PKG_RUNTIMEPROTOCOL_MANIFEST_RULES_H_
