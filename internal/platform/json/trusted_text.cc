#include "internal/platform/json/trusted_text.h"

#include <algorithm>
#include <utility>

#include "internal/platform/json/decoder.h"

namespace platform::json {

std::size_t SkipContainer(std::string_view text, std::size_t i) {
  std::size_t depth = 0;
  for (; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        i = SkipString(text, i) - 1;
        break;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        if (--depth == 0) return i + 1;
        break;
      default:
        break;
    }
  }
  return text.size();
}

std::string DecodeKey(std::string_view quoted) {
  // Plain ASCII reads as written; escapes and other bytes (an invalid UTF-8
  // byte reads as U+FFFD) are the token reader's to decode.
  const bool plain = quoted.size() >= 2 && std::none_of(quoted.begin(), quoted.end(), [](char c) {
                       return c == '\\' || static_cast<unsigned char>(c) >= 0x80;
                     });
  if (plain) return std::string(quoted.substr(1, quoted.size() - 2));
  platform::Result<Token> token = Decoder(quoted).Next();
  return token.ok() ? std::move(token.value().text) : std::string();
}

}  // namespace platform::json
