// Name patterns, versions and package paths. The patterns are hand-written
// matchers: each answers for the whole text in one pass, with nothing built per
// call, and a byte the pattern does not list (including a trailing line feed)
// ends the match.
#include "pkg/runtimeprotocol/manifest.h"

#include <array>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/path/path.h"
#include "internal/platform/strconv/strconv.h"
#include "internal/platform/unicode/unicode.h"
#include "pkg/runtimeprotocol/parts.h"

namespace runtimeprotocol {
namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
using platform::ascii::IsDigit;

// [a-z][a-z0-9_-]*
bool IsSegment(std::string_view s) {
  if (s.empty() || !IsLower(s[0])) return false;
  for (char c : s.substr(1)) {
    if (!IsLower(c) && !IsDigit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// 0|[1-9][0-9]*
bool IsVersionNumber(std::string_view s) {
  if (s.empty()) return false;
  if (s[0] == '0') return s.size() == 1;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool IsReservedDeviceName(std::string_view segment) {
  const std::string name = platform::unicode::ToUpper(segment.substr(0, segment.find('.')));
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         IsDigit(name[3]);
}

bool SafeSegment(std::string_view segment) {
  if (segment == "." || segment == "..") return false;
  if (platform::unicode::TrimSpace(segment).size() != segment.size()) return false;
  if (segment.ends_with('.')) return false;
  // The refused characters are all ASCII, and no byte of a multi-byte sequence
  // (or an invalid byte) is below 0x80, so a byte scan reads the characters.
  for (char c : segment) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) return false;
  }
  return !IsReservedDeviceName(segment);
}

}  // namespace

bool MatchIdentifier(std::string_view s) {
  return s.find('.') != std::string_view::npos && AllParts(s, '.', IsSegment);
}

bool MatchLocalName(std::string_view s) { return IsSegment(s); }

bool MatchVersionPattern(std::string_view s) {
  int parts = 0;
  return AllParts(s, '.',
                  [&parts](std::string_view p) { return ++parts <= 3 && IsVersionNumber(p); }) &&
         parts == 3;
}

platform::Result<VersionNumbers> Version(std::string_view s) {
  const auto fault = [s] { return Error::New("invalid_version: " + platform::strconv::Quote(s)); };
  if (!MatchVersionPattern(s)) return fault();
  std::array<std::uint64_t, 3> numbers{};
  std::size_t index = 0;
  const bool in_range = AllParts(s, '.', [&](std::string_view part) {
    const std::optional<std::uint64_t> v = platform::strconv::ParseUint64(part);
    if (v) numbers[index++] = *v;
    return v.has_value();
  });
  if (!in_range) return fault();
  return VersionNumbers{numbers[0], numbers[1], numbers[2]};
}

bool SafeRelativePath(std::string_view s) {
  if (s.empty()) return false;
  if (s.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  if (s[0] == '/') return false;
  if (platform::path::Clean(s) != s) return false;
  return AllParts(s, '/', SafeSegment);
}

}  // namespace runtimeprotocol
