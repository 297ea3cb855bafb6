// Deeply nested JSON texts for the depth tests of every reader and writer.
#ifndef VESCORA_TESTS_SUPPORT_NESTED_H_
#define VESCORA_TESTS_SUPPORT_NESTED_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// `depth` copies of `open`, then `inner`, then `depth` copies of `close`.
inline std::string Nested(int depth, std::string_view open, std::string_view inner,
                          std::string_view close) {
  std::string s;
  s.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

}  // namespace testsupport

#endif  // VESCORA_TESTS_SUPPORT_NESTED_H_
