#include "internal/platform/json/valid_text.h"

#include <utility>

#include "internal/platform/json/decoder.h"

namespace platform::json {

ValidText::ValidText(std::string_view text) : text_(text) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    switch (text_[i]) {
      case '"':
        i = SkipString(i) - 1;
        break;
      case '{':
      case '[':
        open.push_back(starts_.size());
        starts_.push_back(i);
        ends_.push_back(0);
        break;
      case '}':
      case ']':
        ends_[open.back()] = i + 1;
        open.pop_back();
        break;
      default:
        break;
    }
  }
}

// The decoded text of the key whose string token is `quoted`.
std::string DecodeKey(std::string_view quoted) {
  if (quoted.find('\\') == std::string_view::npos) {
    return std::string(quoted.substr(1, quoted.size() - 2));
  }
  platform::Result<Token> token = Decoder(quoted).Next();
  return token.ok() ? std::move(token.value().text) : std::string();
}

}  // namespace platform::json
