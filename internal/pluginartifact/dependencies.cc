#include "internal/pluginartifact/dependencies.h"

#include <algorithm>

namespace pluginartifact {

bool MatchLockedHash(std::string_view s) {
  // A fixed-length class needs no regular-expression engine, and so nothing
  // that could fail to compile at start-up.
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace pluginartifact
