// A hand-written scanner: strings, numbers and literals are scanned by small
// functions over (input, position); containers are tracked by an explicit stack
// of states, so nesting costs heap, not call stack.
#include "internal/platform/json/decoder.h"

#include <utility>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/json/json.h"
#include "internal/platform/strconv/strconv.h"
#include "internal/platform/unicode/unicode.h"

namespace platform::json {
namespace {

using ascii::HexValue;
using ascii::IsDigit;
using ascii::IsJSONSpace;

// The four hex digits at `s` as a code unit, or -1.
int Hex4(std::string_view s) {
  // Reads exactly four hex digits, most significant first: "00e9" gives 0xE9, 233. Returns -1 when
  // fewer than four bytes remain or any of them is not a hex digit.
  if (s.size() < 4) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = HexValue(s[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool IsSurrogate(int u) { return u >= 0xD800 && u <= 0xDFFF; }

// Scans the string starting at in[pos] == '"'; on success pos is past the
// closing quote and, when `out` is given, it holds the decoded text.
Error ScanString(std::string_view in, std::size_t& pos, std::string* out) {
  ++pos;
  for (;;) {
    // Copy runs of plain ASCII at once; only escapes and multi-byte characters
    // need a closer look.
    const std::size_t run = pos;
    while (pos < in.size()) {
      const auto c = static_cast<unsigned char>(in[pos]);
      // The run stops at a quote, a backslash, a control byte or any byte of a multi-byte
      // character.
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++pos;
    }
    if (out != nullptr) out->append(in.substr(run, pos - run));
    // The input ended before the closing quote.
    if (pos == in.size()) return ErrUnexpectedEOF();
    const auto c = static_cast<unsigned char>(in[pos]);
    if (c == '"') {
      ++pos;
      return {};
    }
    // Control bytes must be escaped inside a string; a raw one fails here.
    if (c < 0x20) return SyntaxError(c, "in string literal");
    if (c >= 0x80) {
      const unicode::Decoded d = unicode::DecodeRune(in.substr(pos));
      if (out != nullptr) {
        // A byte that DecodeRune cannot decode comes back as a one-byte replacement and is written
        // as U+FFFD. A real U+FFFD in the input decodes with three bytes and is copied as it
        // stands. Without `out` the bytes are only stepped over.
        if (d.rune == unicode::kReplacement && d.size == 1) {
          unicode::AppendRune(*out, unicode::kReplacement);
        } else {
          out->append(in.substr(pos, d.size));
        }
      }
      pos += d.size;
      continue;
    }
    // A backslash.
    ++pos;
    if (pos == in.size()) return ErrUnexpectedEOF();
    const char e = in[pos];
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        break;
      default:
        return SyntaxError(static_cast<unsigned char>(e), "in string escape code");
    }
    ++pos;
    if (plain != 0) {
      if (out != nullptr) out->push_back(plain);
      continue;
    }
    int unit = 0;
    // Each of the four digits is checked, and a bad one is named in the error.
    for (int i = 0; i < 4; ++i, ++pos) {
      if (pos == in.size()) return ErrUnexpectedEOF();
      const int h = HexValue(in[pos]);
      if (h < 0) {
        return SyntaxError(static_cast<unsigned char>(in[pos]),
                           "in \\u hexadecimal character escape");
      }
      unit = unit * 16 + h;
    }
    // Without `out` only the syntax is checked; a following low-surrogate escape is then scanned
    // as an escape of its own.
    if (out == nullptr) continue;
    char32_t rune = static_cast<char32_t>(unit);
    if (IsSurrogate(unit)) {
      // Only a high surrogate directly followed by an escaped low one makes a
      // character; anything else is a lone surrogate and reads as U+FFFD.
      rune = unicode::kReplacement;
      const std::string_view rest = in.substr(pos);
      if (unit < 0xDC00 && rest.size() >= 6 && rest[0] == '\\' && rest[1] == 'u') {
        const int low = Hex4(rest.substr(2));
        if (low >= 0xDC00 && low <= 0xDFFF) {
          rune = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(low) - 0xDC00);
          pos += 6;
        }
      }
    }
    unicode::AppendRune(*out, rune);
  }
}

// A bracket's token, made fresh: the shared token of a read has its address
// taken, so stores of the reader's counters and index could alias its empty
// text, and moving it out would then copy that text through a call.
Token Bracket(TokenKind kind, std::string_view raw) {
  Token tok;
  tok.kind = kind;
  tok.raw = raw;
  return tok;
}

// Stops at the first non-digit or at the end of the input.
void SkipDigits(std::string_view in, std::size_t& pos) {
  while (pos < in.size() && IsDigit(in[pos])) ++pos;
}

// Scans a number from in[pos]; it ends at the first byte that cannot continue it.
Error ScanNumber(std::string_view in, std::size_t& pos) {
  // Read calls this only when in[pos] is '-' or a digit; a '-' must be followed by a digit.
  if (in[pos] == '-') {
    ++pos;
    if (pos == in.size()) return ErrUnexpectedEOF();
    if (!IsDigit(in[pos])) {
      return SyntaxError(static_cast<unsigned char>(in[pos]), "in numeric literal");
    }
  }
  // A leading zero is a whole integer part: in "012" the number ends after "0", and the byte '1'
  // is left for the next read to judge.
  if (in[pos] == '0') {
    ++pos;
  } else {
    SkipDigits(in, pos);
  }
  // A decimal point needs at least one digit: "1." at the end gives unexpected EOF, "1.e" a syntax
  // error.
  if (pos < in.size() && in[pos] == '.') {
    ++pos;
    if (pos == in.size()) return ErrUnexpectedEOF();
    if (!IsDigit(in[pos])) {
      return SyntaxError(static_cast<unsigned char>(in[pos]),
                         "after decimal point in numeric literal");
    }
    SkipDigits(in, pos);
  }
  // The exponent takes an optional sign and at least one digit.
  if (pos < in.size() && (in[pos] == 'e' || in[pos] == 'E')) {
    ++pos;
    if (pos < in.size() && (in[pos] == '+' || in[pos] == '-')) ++pos;
    if (pos == in.size()) return ErrUnexpectedEOF();
    if (!IsDigit(in[pos])) {
      return SyntaxError(static_cast<unsigned char>(in[pos]), "in exponent of numeric literal");
    }
    SkipDigits(in, pos);
  }
  return {};
}

// The caller has already matched word[0], and the remaining letters are checked one by one: "trux"
// fails with "invalid character 'x' in literal true (expecting 'e')". The literal ends after its
// last letter; whatever follows is judged by the next read.
Error ScanLiteral(std::string_view in, std::size_t& pos, std::string_view word) {
  ++pos;
  for (std::size_t i = 1; i < word.size(); ++i, ++pos) {
    if (pos == in.size()) return ErrUnexpectedEOF();
    if (in[pos] != word[i]) {
      std::string context = "in literal ";
      context.append(word).append(" (expecting '").append(1, word[i]).append("')");
      return SyntaxError(static_cast<unsigned char>(in[pos]), context);
    }
  }
  return {};
}

}  // namespace

const Error& ErrEOF() {
  // One shared instance, so callers can recognise the end of input with SameAs.
  static const Error kErr = Error::New("EOF");
  return kErr;
}

const Error& ErrUnexpectedEOF() {
  static const Error kErr = Error::New("unexpected EOF");
  return kErr;
}

// A byte is shown through strconv::Quote of the character with that code point, minus the outer
// quotes. A byte of 0x80 or more therefore appears as that code point's character, not as the raw
// byte. A single quote is escaped by hand, and a double quote is kept bare rather than passed
// through Quote.
Error SyntaxError(unsigned char c, std::string_view context) {
  std::string text = "invalid character '";
  if (c == '\'') {
    text += "\\'";
  } else if (c == '"') {
    text += '"';
  } else {
    std::string ch;
    unicode::AppendRune(ch, c);
    const std::string quoted = strconv::Quote(ch);
    text.append(quoted, 1, quoted.size() - 2);
  }
  text += '\'';
  if (!context.empty()) text.append(" ").append(context);
  return Error::New(std::move(text));
}

void Decoder::SkipSpace() {
  while (pos_ < in_.size() && IsJSONSpace(in_[pos_])) ++pos_;
}

// Where a value may begin; an empty array also takes ']', which Read checks on its own.
bool Decoder::ValueAllowed() const {
  return state_ == State::kTopValue || state_ == State::kArrayStart ||
         state_ == State::kArrayValue || state_ == State::kObjectValue;
}

// Called after each complete value: at the top it only counts, and inside a container it moves on
// to expect a comma or closing bracket.
void Decoder::ValueEnd() {
  if (state_ == State::kTopValue) {
    ++top_values_;
  } else if (state_ == State::kArrayStart || state_ == State::kArrayValue) {
    state_ = State::kArrayComma;
  } else if (state_ == State::kObjectValue) {
    state_ = State::kObjectComma;
  }
}

// The context names what the current state expected; an object that has just opened reports the
// bare character.
Error Decoder::TokenError(unsigned char c) const {
  switch (state_) {
    case State::kTopValue:
    case State::kArrayStart:
    case State::kArrayValue:
    case State::kObjectValue:
      return SyntaxError(c, "looking for beginning of value");
    case State::kArrayComma:
      return SyntaxError(c, "after array element");
    case State::kObjectKey:
      return SyntaxError(c, "looking for beginning of object key string");
    case State::kObjectColon:
      return SyntaxError(c, "after object key");
    case State::kObjectComma:
      return SyntaxError(c, "after object key:value pair");
    case State::kObjectStart:
      break;
  }
  return SyntaxError(c, "");
}

// Looks at the next byte only, not at the state; a comma counts as more, since Read consumes it on
// the way to the next element or key.
bool Decoder::More() {
  SkipSpace();
  return pos_ < in_.size() && in_[pos_] != ']' && in_[pos_] != '}';
}

Error Decoder::Fault(Error err) {
  // Trusted refuses a reader once this is set.
  faulted_ = true;
  return err;
}

Result<Token> Decoder::Read(bool decode) {
  // Loops only past colons and commas, which are consumed and never returned.
  for (;;) {
    SkipSpace();
    // The plain end of input is not a fault; whether the document was complete is judged by
    // Trusted, End or the caller.
    if (pos_ == in_.size()) return ErrEOF();
    const std::size_t start = pos_;
    const auto c = static_cast<unsigned char>(in_[pos_]);
    Token tok;
    switch (c) {
      case '[':
      case '{':
        if (!ValueAllowed()) return Fault(TokenError(c));
        // At most kMaxDepth containers may be open at once.
        if (stack_.size() >= static_cast<std::size_t>(kMaxDepth)) {
          return Fault(SyntaxError(c, "exceeded max depth"));
        }
        // Only containers shallower than kIndexedDepth are indexed, and the end stays a
        // placeholder until the bracket closes. The close test below sees the same depth once its
        // entry is popped, so openings and closings pair up.
        if (indexing_ && stack_.size() < TrustedText::kIndexedDepth) {
          open_.push_back(starts_.size());
          starts_.push_back(start);
          ends_.push_back(start);
        }
        // The enclosing state is saved and restored when this container closes.
        stack_.push_back(state_);
        state_ = c == '[' ? State::kArrayStart : State::kObjectStart;
        ++pos_;
        return Bracket(c == '[' ? TokenKind::kBeginArray : TokenKind::kBeginObject,
                       in_.substr(start, 1));
      case ']':
      case '}': {
        const bool array = c == ']';
        // A closing bracket fits only right after its opening or after an element: in "[1,]" the
        // state after the comma is kArrayValue, so ']' fails with "looking for beginning of
        // value".
        const bool fits = array ? state_ == State::kArrayStart || state_ == State::kArrayComma
                                : state_ == State::kObjectStart || state_ == State::kObjectComma;
        if (!fits) return Fault(TokenError(c));
        state_ = stack_.back();
        stack_.pop_back();
        // The closed container counts as one complete value in its parent.
        ValueEnd();
        ++pos_;
        if (indexing_ && stack_.size() < TrustedText::kIndexedDepth) {
          // Set one past the closing bracket.
          ends_[open_.back()] = pos_;
          open_.pop_back();
        }
        return Bracket(array ? TokenKind::kEndArray : TokenKind::kEndObject, in_.substr(start, 1));
      }
      case ':':
        if (state_ != State::kObjectColon) return Fault(TokenError(c));
        state_ = State::kObjectValue;
        ++pos_;
        continue;
      case ',':
        if (state_ == State::kArrayComma) {
          state_ = State::kArrayValue;
        } else if (state_ == State::kObjectComma) {
          state_ = State::kObjectKey;
        } else {
          return Fault(TokenError(c));
        }
        ++pos_;
        continue;
      default:
        break;
    }
    // A string is a key only where an object expects one; everywhere else it must be a value.
    const bool key = c == '"' && (state_ == State::kObjectStart || state_ == State::kObjectKey);
    if (!key && !ValueAllowed()) return Fault(TokenError(c));
    Error err;
    if (c == '"') {
      tok.kind = TokenKind::kString;
      // Without decoding, the string is still scanned and checked, but tok.text stays empty.
      err = ScanString(in_, pos_, decode ? &tok.text : nullptr);
    } else if (c == '-' || IsDigit(static_cast<char>(c))) {
      tok.kind = TokenKind::kNumber;
      err = ScanNumber(in_, pos_);
    } else if (c == 't') {
      tok.kind = TokenKind::kTrue;
      err = ScanLiteral(in_, pos_, "true");
    } else if (c == 'f') {
      tok.kind = TokenKind::kFalse;
      err = ScanLiteral(in_, pos_, "false");
    } else if (c == 'n') {
      tok.kind = TokenKind::kNull;
      err = ScanLiteral(in_, pos_, "null");
    } else {
      return Fault(SyntaxError(c, "looking for beginning of value"));
    }
    if (err) return Fault(std::move(err));
    tok.raw = in_.substr(start, pos_ - start);
    if (key) {
      state_ = State::kObjectColon;
    } else {
      ValueEnd();
    }
    return tok;
  }
}

// A scalar comes back as its raw bytes. For a container the opening bracket was just read, so its
// first byte is one before pos_.
Result<std::string_view> Decoder::NextValue() {
  Result<Token> first = Read(false);
  if (!first.ok()) return first.error();
  const Token& tok = first.value();
  if (tok.kind != TokenKind::kBeginArray && tok.kind != TokenKind::kBeginObject) return tok.raw;
  const std::size_t start = pos_ - 1;
  if (trusted_ != nullptr || skip_by_brackets_) {
    // The fast paths jump straight past the closing bracket. They then undo the state Read pushed
    // for the opening bracket and record the container as a value, as reading its closing bracket
    // would have done.
    pos_ = trusted_ != nullptr ? trusted_->SkipValue(start) : SkipContainer(in_, start);
    state_ = stack_.back();
    stack_.pop_back();
    ValueEnd();
    return in_.substr(start, pos_ - start);
  }
  // Otherwise the container is read token by token without decoding strings. This stops when the
  // stack falls below the container's own depth, which happens when its closing bracket is read.
  const std::size_t depth = stack_.size();
  while (stack_.size() >= depth) {
    Result<Token> next = Read(false);
    if (!next.ok()) return next.error();
  }
  return in_.substr(start, pos_ - start);
}

// Refuses unless exactly one value was read, nothing failed, every container closed and only white
// space remains.
std::optional<TrustedText> Decoder::Trusted() {
  SkipSpace();
  // A bracket skip has checked nothing, so its reader vouches for nothing.
  if (skip_by_brackets_ || faulted_ || top_values_ != 1 || !stack_.empty() || pos_ != in_.size()) {
    return std::nullopt;
  }
  // The index vectors are moved into the result, leaving this reader's copies moved from.
  return TrustedText(in_, std::move(starts_), std::move(ends_));
}

Error Decoder::End() {
  // A second top-level value or any stray byte after the value fails with "after top-level value".
  SkipSpace();
  if (pos_ == in_.size()) return {};
  return SyntaxError(static_cast<unsigned char>(in_[pos_]), "after top-level value");
}

}  // namespace platform::json
