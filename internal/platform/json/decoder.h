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
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/errors/errors.h"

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
  // With `checked`, the input is known to be valid JSON (a checking reader has
  // accepted it), and NextValue skips a container by its brackets alone.
  explicit Decoder(std::string_view input, bool checked = false) : in_(input), checked_(checked) {}

  // The next token. ErrEOF() at the end of the input. With `decodeStrings`, a
  // string token's text is decoded (each invalid UTF-8 byte and each lone
  // surrogate escape as U+FFFD); without, it is left empty (the string is still checked).
  Result<Token> Next(bool decodeStrings = true) { return read(decodeStrings); }

  // True when a value or key may follow: the next byte that is not white space
  // is neither "]" nor "}" and the input has not ended. Consumes only white space.
  bool More();

  // Reads the next whole value, containers with everything inside, and returns
  // its text from its first byte to its last.
  Result<std::string_view> NextValue();

  // Fails unless only white space remains.
  Error End();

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

  Result<Token> read(bool decode);
  bool valueAllowed() const;
  void valueEnd();
  Error tokenError(unsigned char c) const;
  void skipSpace();

  std::string_view in_;
  bool checked_;
  std::size_t pos_ = 0;
  State state_ = State::kTopValue;
  std::vector<State> stack_;  // the state to return to when each open container closes
};

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_DECODER_H_
