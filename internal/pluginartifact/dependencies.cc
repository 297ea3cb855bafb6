#include "internal/pluginartifact/dependencies.h"

#include "internal/platform/ascii/ascii.h"

namespace pluginartifact {

bool MatchLockedHash(std::string_view s) {
  // A fixed-length class needs no regular-expression engine, and so nothing
  // that could fail to compile at start-up.
  return s.size() == 64 && platform::ascii::IsLowerHex(s);
}

}  // namespace pluginartifact
