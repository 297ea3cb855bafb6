// Fast readers of JSON text that the token reader (decoder.h) has read whole
// without a fault. Only that reader makes a TrustedText, so these readers
// never meet text it refused; they do not check the syntax again. Every
// access stays within the text all the same, so a position that is not where
// the reader expects a value gives a wrong answer, never a read past the end.
// Use the readers of json.h for text from outside.
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_TRUSTED_TEXT_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_TRUSTED_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/ascii/ascii.h"

namespace platform::json {

class Decoder;

// One past the closing quote of the string that opens at `i`; the end of the
// text should it not close.
inline std::size_t SkipString(std::string_view text, std::size_t i) {
  i = text.find_first_of("\\\"", i + 1);
  while (i < text.size() && text[i] == '\\') {
    i = text.find_first_of("\\\"", i + 2);  // an escaped byte never ends the string
  }
  return i < text.size() ? i + 1 : text.size();
}

// One past the last byte of the container that opens at `i`, found by its
// brackets alone; the end of the text should it not close.
std::size_t SkipContainer(std::string_view text, std::size_t i);

// One JSON value that the token reader accepted, white space around it
// allowed, with the index of its container ends that the reader recorded as it
// went: an object's members are read without rescanning the subtrees below
// them, so reading every level of a deep document costs its length, not its
// length times its depth. Only containers at most kIndexedDepth deep are
// indexed: readers step into objects near the top only, and a deeper
// container is skipped by scanning its bytes. Holds a view: the text must
// outlive it.
class TrustedText {
 public:
  static constexpr std::size_t kIndexedDepth = 128;

  std::string_view Text() const { return text_; }
  std::size_t size() const { return text_.size(); }

  // The byte at `i`, or NUL past the end.
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  std::string_view Slice(std::size_t begin, std::size_t end) const {
    begin = std::min(begin, text_.size());
    return text_.substr(begin, std::max(begin, end) - begin);
  }
  // Where `part`, a slice of this text, begins.
  std::size_t PositionOf(std::string_view part) const {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(part.data()) -
                              reinterpret_cast<std::uintptr_t>(text_.data());
    return std::min<std::uintptr_t>(at, text_.size());
  }

  std::size_t SkipSpace(std::size_t i) const {
    while (i < text_.size() && ascii::IsJSONSpace(text_[i])) ++i;
    return i;
  }

  // One past the closing quote of the string that opens at `i`.
  std::size_t SkipString(std::size_t i) const { return json::SkipString(text_, i); }

  // One past the last byte of the value that begins at `i`.
  std::size_t SkipValue(std::size_t i) const {
    switch (At(i)) {
      case '"':
        return SkipString(i);
      case '{':
      case '[': {
        const auto it = std::lower_bound(starts_.begin(), starts_.end(), i);
        if (it != starts_.end() && *it == i) return ends_[it - starts_.begin()];
        return SkipContainer(text_, i);
      }
      default:
        while (i < text_.size() && !ascii::IsJSONSpace(text_[i]) && text_[i] != ',' &&
               text_[i] != '}' && text_[i] != ']') {
          ++i;
        }
        return i;
    }
  }

 private:
  friend class Decoder;  // the only reader that checks before it trusts

  TrustedText(std::string_view text, std::vector<std::size_t> starts, std::vector<std::size_t> ends)
      : text_(text), starts_(std::move(starts)), ends_(std::move(ends)) {}

  std::string_view text_;
  std::vector<std::size_t> starts_;  // each indexed container's first byte, in text order
  std::vector<std::size_t> ends_;    // one past its last byte
};

// The decoded text of the key whose string token is `quoted` (empty should
// the token not decode, which accepted text never gives).
std::string DecodeKey(std::string_view quoted);

// Calls `visit(key, value_begin, value_end)` for each member of the object
// that opens at `i`, in text order, with the key's string token.
template <class Visit>
void ForEachMember(const TrustedText& text, std::size_t i, Visit visit) {
  i = text.SkipSpace(i + 1);
  while (i < text.size() && text.At(i) != '}') {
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
void ForEachItem(const TrustedText& text, std::size_t i, Visit visit) {
  i = text.SkipSpace(i + 1);
  while (i < text.size() && text.At(i) != ']') {
    const std::size_t value_end = std::max(text.SkipValue(i), i + 1);
    visit(i, value_end);
    i = text.SkipSpace(value_end);
    if (text.At(i) == ',') i = text.SkipSpace(i + 1);
  }
}

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_TRUSTED_TEXT_H_
