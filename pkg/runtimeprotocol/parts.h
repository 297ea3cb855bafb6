// Splitting a text into separated parts without building a list.
#ifndef VESCORA_PKG_RUNTIMEPROTOCOL_PARTS_H_
#define VESCORA_PKG_RUNTIMEPROTOCOL_PARTS_H_

#include <string_view>

namespace runtimeprotocol {

// Calls `part` for each `sep`-separated part of `s` in order (empty parts
// included); false as soon as one call answers false.
template <class Pred>
bool AllParts(std::string_view s, char sep, Pred part) {
  for (;;) {
    const std::size_t at = s.find(sep);
    if (!part(s.substr(0, at))) return false;
    if (at == std::string_view::npos) return true;
    s.remove_prefix(at + 1);
  }
}

}  // namespace runtimeprotocol

#endif  // VESCORA_PKG_RUNTIMEPROTOCOL_PARTS_H_
