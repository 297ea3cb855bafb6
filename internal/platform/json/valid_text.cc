/*
 * Builds ValidText's index of container ends in one forward pass, and decodes keys. Strings are
 * skipped whole, so brackets inside them never count. Containers deeper than kIndexedDepth are
 * only counted in `deeper`, so their closers are never paired with an indexed opener.
 */
#include "internal/platform/json/valid_text.h"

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

ValidText::ValidText(std::string_view text) : text_(text) {
  // `open` holds the indices of indexed containers not yet closed, and each end stays 0 until its
  // closer arrives; for {[]} the starts are 0, 1 and the ends 4, 3.
  std::vector<std::size_t> open;
  std::size_t deeper = 0;  // open containers below the indexed ones
  for (std::size_t i = 0; i < text_.size(); ++i) {
    switch (text_[i]) {
      case '"':
        i = SkipString(i) - 1;
        break;
      case '{':
      case '[':
        if (open.size() == kIndexedDepth) {
          ++deeper;
          break;
        }
        open.push_back(starts_.size());
        starts_.push_back(i);
        ends_.push_back(0);
        break;
      case '}':
      case ']':
        if (deeper > 0) {
          --deeper;
          break;
        }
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
  // Without a backslash, the key is the bytes between its quotes; a key with escapes goes to the
  // token reader to decode.
  if (quoted.find('\\') == std::string_view::npos) {
    return std::string(quoted.substr(1, quoted.size() - 2));
  }
  platform::Result<Token> token = Decoder(quoted).Next();
  return token.ok() ? std::move(token.value().text) : std::string();
}

}  // namespace platform::json
