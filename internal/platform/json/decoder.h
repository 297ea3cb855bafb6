// The token reader: one JSON document read token by token, with the syntax
// fault texts that every reader of this package shares.
//
// Commas and colons are consumed between tokens, never returned, and every
// misplaced token is refused with the context of the place it stands in, so a
// caller walking tokens only ever sees a string where a key stands and the
// matching bracket at the end of a container. Numbers are held as their literal.
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_DECODER_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/errors/errors.h"
#include "internal/platform/json/trusted_text.h"

namespace platform::json {

enum class TokenKind : std::uint8_t {
  kBeginObject,
  kEndObject,
  kBeginArray,
  kEndArray,
  kString,
  kNumber,
  kTrue,
  kFalse,
  kNull,
};

struct Token {
  TokenKind kind = TokenKind::kNull;
  std::string_view raw;  // the token's bytes as written (a string with its quotes)
  std::string text;      // the decoded text of a string token
};

// "EOF": the input ended where a token may begin.
const Error& ErrEOF();
// "unexpected EOF": the input ended inside a string, literal or number.
const Error& ErrUnexpectedEOF();

// "invalid character 'x'" and, unless `context` is empty, a blank and `context`.
Error SyntaxError(unsigned char c, std::string_view context);

class Decoder {
 public:
  // What the reader keeps of the containers it reads, for Trusted().
  enum class Index : std::uint8_t { kNone, kContainerEnds };

  explicit Decoder(std::string_view input, Index index = Index::kNone)
      : in_(input), indexing_(index == Index::kContainerEnds) {}

  // A reader of text known to be valid with no TrustedText to show for it:
  // the strict decoder's cleaned text, which this program wrote out of values
  // it had read, or text read whole just before. NextValue finds a
  // container's end by its brackets alone; on other text it returns wrong
  // values, but never reads past the end.
  static Decoder SkippingByBrackets(std::string_view valid) {
    Decoder d(valid);
    d.skip_by_brackets_ = true;
    return d;
  }

  // Reads text this reader has accepted before: NextValue skips a container
  // through the index of container ends, and never checks what it skips.
  // `text` must outlive the reader.
  explicit Decoder(const TrustedText& text) : in_(text.Text()), trusted_(&text) {}

  // The next token. ErrEOF() at the end of the input. With `decode_strings`, a
  // string token's text is decoded (each invalid UTF-8 byte and each lone
  // surrogate escape as U+FFFD); without, it is left empty (the string is still checked).
  Result<Token> Next(bool decode_strings = true) { return Read(decode_strings); }

  // True when a value or key may follow: the next byte that is not white space
  // is neither "]" nor "}" and the input has not ended. Consumes only white space.
  bool More();

  // Reads the next whole value, containers with everything inside, and returns
  // its text from its first byte to its last.
  Result<std::string_view> NextValue();

  // Fails unless only white space remains.
  Error End();

  // The input as trusted text, once exactly one whole value has been read with
  // no fault and only white space follows it; otherwise none, and always none
  // from a reader that skips by brackets. The index holds
  // the containers read token by token, when asked for at construction.
  std::optional<TrustedText> Trusted();

 private:
  enum class State : std::uint8_t {
    kTopValue,
    kArrayStart,
    kArrayValue,
    kArrayComma,
    kObjectStart,
    kObjectKey,
    kObjectColon,
    kObjectValue,
    kObjectComma,
  };

  Result<Token> Read(bool decode);
  Error Fault(Error err);  // every fault but the plain end of input passes here
  bool ValueAllowed() const;
  void ValueEnd();
  Error TokenError(unsigned char c) const;
  void SkipSpace();

  std::string_view in_;
  const TrustedText* trusted_ = nullptr;
  bool indexing_ = false;
  bool skip_by_brackets_ = false;
  bool faulted_ = false;        // a read failed other than at the plain end of input
  std::size_t top_values_ = 0;  // whole values read at the top level
  std::size_t pos_ = 0;
  State state_ = State::kTopValue;
  std::vector<State> stack_;  // the state to return to when each open container closes
  // The index of container ends, while indexing: each container's first byte
  // and one past its last, and which of them are still open.
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> open_;
};

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_DECODER_H_
