#include "internal/platform/base64/base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::base64 {
namespace {

constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

Error IllegalAt(std::size_t offset) {
  return Error::New("illegal base64 data at input byte " + std::to_string(offset));
}

}  // namespace

Result<std::string> StdDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    // A short last group is reported where its missing bytes would begin.
    if (text.size() - group < 4) return IllegalAt(text.size());
    const bool last = text.size() - group == 4;
    // Padding counts only in the last group, and only as its final one or two bytes.
    std::size_t padding = 0;
    if (last && text[group + 3] == '=') padding = text[group + 2] == '=' ? 2 : 1;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 - padding; ++i) {
      const std::uint8_t value = kDecode[static_cast<unsigned char>(text[group + i])];
      if (value == kInvalid) return IllegalAt(group + i);
      bits |= static_cast<std::uint32_t>(value) << (18 - 6 * i);
    }
    // Bits below the last whole byte must be zero, or two texts would decode alike.
    const std::uint32_t leftover = padding == 2 ? 0xffffu : padding == 1 ? 0xffu : 0u;
    if ((bits & leftover) != 0) return IllegalAt(group + 3 - padding);
    out.push_back(static_cast<char>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xff));
  }
  return out;
}

}  // namespace platform::base64
