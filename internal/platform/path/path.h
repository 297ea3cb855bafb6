// Lexical operations on slash-separated paths; no file system is consulted.
#ifndef VESCORA_INTERNAL_PLATFORM_PATH_PATH_H_
#define VESCORA_INTERNAL_PLATFORM_PATH_PATH_H_

#include <string>
#include <string_view>

namespace platform::path {

// The shortest path lexically equal to `p`: runs of slashes become one, "."
// segments go, each ".." goes with the non-".." segment before it, ".." right
// after a leading slash goes, a trailing slash goes (except for "/" itself),
// and an empty result becomes ".". Linear in the length of `p`.
std::string Clean(std::string_view p);

}  // namespace platform::path

#endif  // VESCORA_INTERNAL_PLATFORM_PATH_PATH_H_
