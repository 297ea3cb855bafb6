#include "internal/platform/path/path.h"

namespace platform::path {

std::string Clean(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p[0] == '/';
  std::string out;
  out.reserve(p.size());
  if (rooted) out.push_back('/');
  // Bytes of `out` before `floor` are never removed by a "..": the root slash
  // and the leading ".." segments of a relative path.
  std::size_t floor = out.size();
  std::size_t i = 0;
  while (i < p.size()) {
    if (p[i] == '/') {
      ++i;
      continue;
    }
    std::size_t end = p.find('/', i);
    if (end == std::string_view::npos) end = p.size();
    const std::string_view segment = p.substr(i, end - i);
    i = end;
    if (segment == ".") continue;
    if (segment == "..") {
      if (out.size() > floor) {
        // Drop the last segment and the slash before it.
        const std::size_t slash = out.rfind('/');
        out.resize(slash == std::string::npos || slash < floor ? floor : slash);
        continue;
      }
      if (rooted) continue;
      if (!out.empty()) out.push_back('/');
      out += "..";
      floor = out.size();
      continue;
    }
    if (out.size() > (rooted ? 1u : 0u)) out.push_back('/');
    out += segment;
  }
  if (out.empty()) return ".";
  return out;
}

}  // namespace platform::path
