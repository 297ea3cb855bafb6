// Patterns of the package's dependency records.
#ifndef VESCORA_INTERNAL_PLUGINARTIFACT_DEPENDENCIES_H_
#define VESCORA_INTERNAL_PLUGINARTIFACT_DEPENDENCIES_H_

#include <string_view>

namespace pluginartifact {

// lockedHash, ^[0-9a-f]{64}$: a locked dependency's digest, matched against
// the whole text. Verification itself does not use it.
bool MatchLockedHash(std::string_view s);

}  // namespace pluginartifact

#endif  // VESCORA_INTERNAL_PLUGINARTIFACT_DEPENDENCIES_H_
