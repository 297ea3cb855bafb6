// Reading JSON text that a checking reader has already accepted: valid,
// with no repeated key. Nothing here checks again; on any other text the
// results are undefined. Use the readers of json.h for text from outside.
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_VALID_TEXT_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_VALID_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::json {

// One past the closing quote of the string that opens at `i` in accepted
// text; the end of the text should it not close.
inline std::size_t SkipString(std::string_view text, std::size_t i) {
  i = text.find_first_of("\\\"", i + 1);
  while (i < text.size() && text[i] == '\\') {
    i = text.find_first_of("\\\"", i + 2);  // an escaped byte never ends the string
  }
  return i < text.size() ? i + 1 : text.size();
}

// One past the last byte of the container that opens at `i` in accepted
// text, found by its brackets alone; the end of the text should it not close.
std::size_t SkipContainer(std::string_view text, std::size_t i);

// A JSON text that a checking reader has already accepted, with the end of
// every container found in one pass, so that an object's members are read
// without rescanning the subtrees below them: reading every level of a deep
// document costs its length, not its length times its depth. Only containers
// at most kIndexedDepth deep are indexed: readers step into objects near the
// top only, and a deeper container is skipped by scanning its bytes.
class ValidText {
 public:
  explicit ValidText(std::string_view text);

  char At(std::size_t i) const { return text_[i]; }
  std::string_view Slice(std::size_t begin, std::size_t end) const {
    return text_.substr(begin, end - begin);
  }

  std::size_t SkipSpace(std::size_t i) const {
    while (i < text_.size() && IsJSONSpace(text_[i])) ++i;
    return i;
  }

  // One past the closing quote of the string that opens at `i`.
  std::size_t SkipString(std::size_t i) const { return json::SkipString(text_, i); }

  // One past the last byte of the value that begins at `i`.
  std::size_t SkipValue(std::size_t i) const {
    switch (text_[i]) {
      case '"':
        return SkipString(i);
      case '{':
      case '[': {
        const auto it = std::lower_bound(starts_.begin(), starts_.end(), i);
        if (it != starts_.end() && *it == i) return ends_[it - starts_.begin()];
        return SkipContainer(text_, i);
      }
      default:
        while (i < text_.size() && !IsJSONSpace(text_[i]) && text_[i] != ',' && text_[i] != '}' &&
               text_[i] != ']') {
          ++i;
        }
        return i;
    }
  }

 private:
  static constexpr std::size_t kIndexedDepth = 128;

  static bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  std::string_view text_;
  std::vector<std::size_t> starts_;  // each container's first byte, in text order
  std::vector<std::size_t> ends_;    // one past its last byte
};

// The decoded text of the key whose string token is `quoted` (empty should
// the token not decode, which accepted text never gives).
std::string DecodeKey(std::string_view quoted);

// Calls `visit(key, value_begin, value_end)` for each member of the object
// that opens at `i`, in text order, with the key's string token.
template <class Visit>
void ForEachMember(const ValidText& text, std::size_t i, Visit visit) {
  i = text.SkipSpace(i + 1);
  while (text.At(i) != '}') {
    const std::size_t key_end = text.SkipString(i);
    const std::size_t value_begin = text.SkipSpace(text.SkipSpace(key_end) + 1);
    const std::size_t value_end = text.SkipValue(value_begin);
    visit(text.Slice(i, key_end), value_begin, value_end);
    i = text.SkipSpace(value_end);
    if (text.At(i) == ',') i = text.SkipSpace(i + 1);
  }
}

// Calls `visit(value_begin, value_end)` for each item of the list that opens
// at `i`, in text order.
template <class Visit>
void ForEachItem(const ValidText& text, std::size_t i, Visit visit) {
  i = text.SkipSpace(i + 1);
  while (text.At(i) != ']') {
    const std::size_t value_end = text.SkipValue(i);
    visit(i, value_end);
    i = text.SkipSpace(value_end);
    if (text.At(i) == ',') i = text.SkipSpace(i + 1);
  }
}

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_VALID_TEXT_H_
