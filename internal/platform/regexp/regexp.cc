// One left-to-right pass with an explicit stack of open groups, in the order
// RE2's parser reads a pattern, so that the first fault found is the one RE2
// reports, with its text. Instead of a syntax tree, each open group keeps two
// running figures: the expanded size, and the largest product of nested
// counted-repetition counts (RE2 refuses a product over 1000 at the
// repetition that crosses it).
#include "internal/platform/regexp/regexp.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/unicode/unicode.h"

namespace platform::regexp {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// RE2's fault texts; "code: detail" when a detail is given.
constexpr std::string_view kBadEscape = "invalid escape sequence";
constexpr std::string_view kBadCharRange = "invalid character class range";
constexpr std::string_view kMissingBracket = "missing ]";
constexpr std::string_view kMissingParen = "missing )";
constexpr std::string_view kUnexpectedParen = "unexpected )";
constexpr std::string_view kTrailingBackslash = "trailing \\";
constexpr std::string_view kRepeatArgument = "no argument for repetition operator";
constexpr std::string_view kRepeatSize = "invalid repetition size";
constexpr std::string_view kRepeatOp = "bad repetition operator";
constexpr std::string_view kBadPerlOp = "invalid perl operator";
constexpr std::string_view kBadUTF8 = "invalid UTF-8";
constexpr std::string_view kBadNamedCapture = "invalid named capture group";

constexpr char32_t kMaxRune = 0x10FFFF;
// The largest count of one repetition, and of nested counts multiplied.
constexpr int kMaxRepeat = 1000;
// Sizes stop counting here, so no sum or product can overflow.
constexpr std::int64_t kSizeCap = kMaxExpandedSize + 1;

constexpr std::array<std::string_view, 36> kCategories = {
    "C",  "Cc", "Cf", "Co", "Cs", "L",  "Ll", "Lm", "Lo", "Lt", "Lu", "M",
    "Mc", "Me", "Mn", "N",  "Nd", "Nl", "No", "P",  "Pc", "Pd", "Pe", "Pf",
    "Pi", "Po", "Ps", "S",  "Sc", "Sk", "Sm", "So", "Z",  "Zl", "Zp", "Zs",
};

constexpr std::array<std::string_view, 28> kPosixClasses = {
    "[:alnum:]", "[:^alnum:]", "[:alpha:]",  "[:^alpha:]",  "[:ascii:]", "[:^ascii:]",
    "[:blank:]", "[:^blank:]", "[:cntrl:]",  "[:^cntrl:]",  "[:digit:]", "[:^digit:]",
    "[:graph:]", "[:^graph:]", "[:lower:]",  "[:^lower:]",  "[:print:]", "[:^print:]",
    "[:punct:]", "[:^punct:]", "[:space:]",  "[:^space:]",  "[:upper:]", "[:^upper:]",
    "[:word:]",  "[:^word:]",  "[:xdigit:]", "[:^xdigit:]",
};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& set, std::string_view s) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

using ascii::IsDigit;

bool IsAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The value of a hexadecimal digit of either case, or -1 for any other character.
int HexValue(char32_t c) { return c < 0x80 ? ascii::HexValue(static_cast<char>(c)) : -1; }
bool IsHex(char32_t c) { return HexValue(c) >= 0; }
bool IsPerlClass(char c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

// Reads one character at `pos` as RE2 does: shortest form only and nothing
// past U+10FFFF, but surrogate code points pass. False for anything else,
// including the end of the text.
bool DecodeRune(std::string_view s, std::size_t pos, char32_t& rune, std::size_t& size) {
  if (pos >= s.size()) return false;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    rune = b0;
    size = 1;
    return true;
  }
  std::size_t n;
  char32_t r;
  char32_t least;
  if (b0 >= 0xC0 && b0 < 0xE0) {
    n = 2, r = b0 & 0x1Fu, least = 0x80;
  } else if (b0 >= 0xE0 && b0 < 0xF0) {
    n = 3, r = b0 & 0x0Fu, least = 0x800;
  } else if (b0 >= 0xF0 && b0 < 0xF8) {
    n = 4, r = b0 & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  if (s.size() - pos < n) return false;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    r = (r << 6) | (b & 0x3Fu);
  }
  if (r < least || r > kMaxRune) return false;
  rune = r;
  size = n;
  return true;
}

bool ValidUTF8(std::string_view s) {
  char32_t r;
  std::size_t size;
  for (std::size_t i = 0; i < s.size(); i += size) {
    if (!DecodeRune(s, i, r, size)) return false;
  }
  return true;
}

// A group name: one or more letters, marks, digits or connectors (valid UTF-8).
bool IsCaptureName(std::string_view name) {
  if (name.empty()) return false;
  char32_t r;
  std::size_t size;
  for (std::size_t i = 0; i < name.size(); i += size) {
    if (!DecodeRune(name, i, r, size) || !unicode::IsWordCharacter(r)) return false;
  }
  return true;
}

std::int64_t CapSize(std::int64_t n) { return std::min(n, kSizeCap); }

// What a finished piece of the pattern contributes to its group.
struct Piece {
  std::int32_t size = 0;
  // The largest product of counted-repetition counts on any path down from it,
  // stopped just past kMaxRepeat.
  std::int16_t product = 1;
};

// Two pieces side by side, in a sequence or as alternatives.
Piece Join(Piece a, Piece b) {
  return {static_cast<std::int32_t>(CapSize(std::int64_t{a.size} + b.size)),
          std::max(a.product, b.product)};
}

// An open group: its finished alternatives, the finished items of the current
// alternative, and the last item, to which a repetition operator applies.
struct Frame {
  Piece alternatives;
  Piece sequence;
  Piece last;
  bool has_last = false;
};

class Parser {
 public:
  explicit Parser(std::string_view pattern) : p_(pattern), n_(pattern.size()) {}

  Analysis Run() {
    Analysis out;
    if (Parse()) {
      out.expanded_size = Finish(frames_.front()).size;
    } else {
      out.error = std::move(error_);
    }
    return out;
  }

 private:
  bool Fail(std::string_view code, std::string_view detail = {}) {
    error_.assign(code);
    if (!detail.empty()) error_.append(": ").append(detail);
    return false;
  }
  std::string_view From(std::size_t begin) const { return p_.substr(begin, pos_ - begin); }

  Frame& Top() { return frames_.back(); }

  void PushItem(Piece item = {1, 1}) {
    Frame& f = Top();
    if (f.has_last) f.sequence = Join(f.sequence, f.last);
    f.last = item;
    f.has_last = true;
  }

  // The current alternative; one with no item is an empty match.
  static Piece EndAlternative(const Frame& f) {
    if (!f.has_last) return {1, 1};
    return Join(f.sequence, f.last);
  }
  static Piece Finish(const Frame& f) {
    const Piece alternative = EndAlternative(f);
    return Join(f.alternatives, alternative);
  }

  void Bar() {
    Frame& f = Top();
    f.alternatives = Join(f.alternatives, EndAlternative(f));
    f.sequence = {};
    f.last = {};
    f.has_last = false;
  }

  bool CloseGroup() {
    if (frames_.size() == 1) return Fail(kUnexpectedParen, p_);
    const Piece group = Finish(Top());
    frames_.pop_back();
    PushItem(group);
    return true;
  }

  bool Parse() {
    frames_.emplace_back();
    // Where the previous token began when it was a repetition operator.
    std::size_t last_repeat = kNone;
    while (pos_ < n_) {
      std::size_t repeat = kNone;
      switch (p_[pos_]) {
        case '(':
          if (pos_ + 1 < n_ && p_[pos_ + 1] == '?') {
            if (!ParseGroupFlags()) return false;
            break;
          }
          frames_.emplace_back();
          ++pos_;
          break;
        case '|':
          Bar();
          ++pos_;
          break;
        case ')':
          if (!CloseGroup()) return false;
          ++pos_;
          break;
        case '^':
        case '$':
        case '.':
          PushItem();
          ++pos_;
          break;
        case '[':
          if (!ParseClass()) return false;
          PushItem();
          break;
        case '*':
        case '+':
        case '?': {
          const std::size_t begin = pos_++;
          if (pos_ < n_ && p_[pos_] == '?') ++pos_;
          if (last_repeat != kNone) return Fail(kRepeatOp, From(last_repeat));
          if (!Top().has_last) return Fail(kRepeatArgument, From(begin));
          Top().last.size = static_cast<std::int32_t>(CapSize(std::int64_t{Top().last.size} + 1));
          repeat = begin;
          break;
        }
        case '{': {
          const std::size_t begin = pos_;
          int min = 0;
          int max = 0;
          if (!ParseCount(min, max)) {
            PushItem();  // not a count: a literal brace
            ++pos_;
            break;
          }
          if (pos_ < n_ && p_[pos_] == '?') ++pos_;
          if (last_repeat != kNone) return Fail(kRepeatOp, From(last_repeat));
          if (!ApplyCount(min, max, From(begin))) return false;
          repeat = begin;
          break;
        }
        case '\\':
          if (!ParseBackslash()) return false;
          break;
        default: {
          char32_t r;
          std::size_t size;
          if (!DecodeRune(p_, pos_, r, size)) return Fail(kBadUTF8);
          PushItem();
          pos_ += size;
          break;
        }
      }
      last_repeat = repeat;
    }
    if (frames_.size() > 1) return Fail(kMissingParen, p_);
    return true;
  }

  bool ApplyCount(int min, int max, std::string_view op) {
    if ((max != -1 && max < min) || min > kMaxRepeat || max > kMaxRepeat) {
      return Fail(kRepeatSize, op);
    }
    if (!Top().has_last) return Fail(kRepeatArgument, op);
    Piece& last = Top().last;
    const std::int64_t copies = max == -1 ? std::int64_t{min} + 1 : std::max({min, max, 1});
    last.size = static_cast<std::int32_t>(CapSize(last.size * copies));
    const int count = std::max(max == -1 ? min : max, 1);
    last.product = static_cast<std::int16_t>(std::min(last.product * count, kMaxRepeat + 1));
    if ((min >= 2 || max >= 2) && last.product > kMaxRepeat) return Fail(kRepeatSize, op);
    return true;
  }

  // A decimal count as RE2 reads one: no leading zero, at most nine digits.
  bool ParseInteger(std::size_t& i, int& value) const {
    if (i >= n_ || !IsDigit(p_[i])) return false;
    if (n_ - i >= 2 && p_[i] == '0' && IsDigit(p_[i + 1])) return false;
    int v = 0;
    for (; i < n_ && IsDigit(p_[i]); ++i) {
      if (v >= 100000000) return false;
      v = v * 10 + (p_[i] - '0');
    }
    value = v;
    return true;
  }

  // "{n}", "{n,}" or "{n,m}" at pos_ (max -1 for no upper bound); anything
  // else is literal text and leaves pos_ where it was.
  bool ParseCount(int& min, int& max) {
    std::size_t i = pos_ + 1;
    int lo = 0;
    int hi = 0;
    if (!ParseInteger(i, lo) || i >= n_) return false;
    if (p_[i] == ',') {
      if (++i >= n_) return false;
      if (p_[i] == '}') {
        hi = -1;
      } else if (!ParseInteger(i, hi)) {
        return false;
      }
    } else {
      hi = lo;
    }
    if (i >= n_ || p_[i] != '}') return false;
    pos_ = i + 1;
    min = lo;
    max = hi;
    return true;
  }

  // "(?" begins flags, a non-capturing group or a named group.
  bool ParseGroupFlags() {
    const std::size_t begin = pos_;
    if (n_ - pos_ > 4 && p_[pos_ + 2] == 'P' && p_[pos_ + 3] == '<') {
      const std::size_t end = p_.find('>', pos_ + 2);
      if (end == kNone) {
        if (!ValidUTF8(p_.substr(begin))) return Fail(kBadUTF8);
        return Fail(kBadNamedCapture, p_.substr(begin));
      }
      const std::string_view name = p_.substr(pos_ + 4, end - pos_ - 4);
      if (!ValidUTF8(name)) return Fail(kBadUTF8);
      if (!IsCaptureName(name)) return Fail(kBadNamedCapture, p_.substr(begin, end + 1 - begin));
      frames_.emplace_back();
      pos_ = end + 1;
      return true;
    }
    pos_ += 2;
    bool negated = false;
    bool saw_flag = false;
    for (;;) {
      char32_t c;
      std::size_t size;
      if (pos_ >= n_) return Fail(kBadPerlOp, From(begin));
      if (!DecodeRune(p_, pos_, c, size)) return Fail(kBadUTF8);
      pos_ += size;
      if (c == 'i' || c == 'm' || c == 's' || c == 'U') {
        saw_flag = true;
      } else if (c == '-' && !negated) {
        // Negating nothing, "(?-)" or "(?-:", is a fault.
        negated = true;
        saw_flag = false;
      } else if (c == ':' || c == ')') {
        if (c == ':') frames_.emplace_back();
        break;
      } else {
        return Fail(kBadPerlOp, From(begin));
      }
    }
    if (negated && !saw_flag) return Fail(kBadPerlOp, From(begin));
    return true;
  }

  bool ParseBackslash() {
    if (n_ - pos_ >= 2) {
      const char c = p_[pos_ + 1];
      // Assertions (\b, \B, \A, \z), any byte (\C) and the Perl classes:
      // one item each.
      if (c == 'b' || c == 'B' || c == 'A' || c == 'z' || c == 'C' || IsPerlClass(c)) {
        PushItem();
        pos_ += 2;
        return true;
      }
      if (c == 'Q') return ParseQuoted();
      if (c == 'p' || c == 'P') {
        if (!ParseUnicodeClass()) return false;
        PushItem();
        return true;
      }
    }
    char32_t r;
    if (!ParseEscape(r)) return false;
    PushItem();
    return true;
  }

  // \Q...\E: every character up to \E (or the end) is a literal.
  bool ParseQuoted() {
    pos_ += 2;
    while (pos_ < n_) {
      if (p_[pos_] == '\\' && pos_ + 1 < n_ && p_[pos_ + 1] == 'E') {
        pos_ += 2;
        break;
      }
      char32_t r;
      std::size_t size;
      if (!DecodeRune(p_, pos_, r, size)) return Fail(kBadUTF8);
      PushItem();
      pos_ += size;
    }
    return true;
  }

  // An escape that stands for one character, at pos_ (a backslash).
  bool ParseEscape(char32_t& out) {
    const std::size_t begin = pos_;
    if (n_ - pos_ == 1) return Fail(kTrailingBackslash);
    ++pos_;
    char32_t c;
    std::size_t size;
    if (!DecodeRune(p_, pos_, c, size)) return Fail(kBadUTF8);
    pos_ += size;
    switch (c) {
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
        // A lone non-zero digit would be a backreference, which RE2 lacks.
        if (pos_ >= n_ || p_[pos_] < '0' || p_[pos_] > '7') break;
        [[fallthrough]];
      case '0': {
        char32_t code = c - '0';
        for (int i = 0; i < 2 && pos_ < n_ && p_[pos_] >= '0' && p_[pos_] <= '7'; ++i, ++pos_) {
          code = code * 8 + static_cast<char32_t>(p_[pos_] - '0');
        }
        out = code;
        return true;
      }
      case 'x': {
        if (pos_ >= n_) break;
        if (!DecodeRune(p_, pos_, c, size)) return Fail(kBadUTF8);
        pos_ += size;
        if (c == '{') {
          if (!DecodeRune(p_, pos_, c, size)) return Fail(kBadUTF8);
          pos_ += size;
          int digits = 0;
          char32_t code = 0;
          while (IsHex(c)) {
            ++digits;
            code = code * 16 + static_cast<char32_t>(HexValue(c));
            if (code > kMaxRune || pos_ >= n_) return Fail(kBadEscape, From(begin));
            if (!DecodeRune(p_, pos_, c, size)) return Fail(kBadUTF8);
            pos_ += size;
          }
          if (c != '}' || digits == 0) break;
          out = code;
          return true;
        }
        if (pos_ >= n_) break;
        char32_t c1;
        if (!DecodeRune(p_, pos_, c1, size)) return Fail(kBadUTF8);
        pos_ += size;
        if (!IsHex(c) || !IsHex(c1)) break;
        out = static_cast<char32_t>(HexValue(c) * 16 + HexValue(c1));
        return true;
      }
      case 'n':
        out = '\n';
        return true;
      case 'r':
        out = '\r';
        return true;
      case 't':
        out = '\t';
        return true;
      case 'a':
        out = '\a';
        return true;
      case 'f':
        out = '\f';
        return true;
      case 'v':
        out = '\v';
        return true;
      default:
        // Punctuation escapes itself; letters and digits are reserved.
        if (c < 0x80 && !IsAlpha(c) && !IsDigit(static_cast<char>(c))) {
          out = c;
          return true;
        }
        break;
    }
    return Fail(kBadEscape, From(begin));
  }

  // \pX, \p{Name}, \PX or \P{Name} at pos_ ("^" after "{" negates).
  bool ParseUnicodeClass() {
    const std::size_t begin = pos_;
    pos_ += 2;
    char32_t c = 'p';
    std::size_t size;
    // RE2 does not stop at a bad character here: the name is then empty.
    if (DecodeRune(p_, pos_, c, size)) pos_ += size;
    std::string_view name;
    if (c != '{') {
      name = p_.substr(begin + 2, pos_ - begin - 2);
    } else {
      const std::size_t end = p_.find('}', pos_);
      if (end == kNone) {
        if (!ValidUTF8(p_.substr(begin))) return Fail(kBadUTF8);
        return Fail(kBadCharRange, p_.substr(begin));
      }
      name = p_.substr(pos_, end - pos_);
      pos_ = end + 1;
      if (!ValidUTF8(name)) return Fail(kBadUTF8);
    }
    if (!name.empty() && name[0] == '^') name.remove_prefix(1);
    if (name == "Any" || Contains(kCategories, name) || unicode::IsScriptName(name)) return true;
    return Fail(kBadCharRange, From(begin));
  }

  enum class Outcome { kParsed, kFailed, kNothing };

  // [:name:] inside a class. The closing ":]" is sought in the rest of the
  // whole pattern, as RE2 does; once a search found none, no later one can.
  Outcome ParseClassName() {
    if (pos_ + 2 >= no_class_name_from_) return Outcome::kNothing;
    const std::size_t close = p_.find(":]", pos_ + 2);
    if (close == kNone) {
      no_class_name_from_ = pos_ + 2;
      return Outcome::kNothing;
    }
    const std::string_view name = p_.substr(pos_, close + 2 - pos_);
    if (!Contains(kPosixClasses, name)) {
      Fail(kBadCharRange, name);
      return Outcome::kFailed;
    }
    pos_ = close + 2;
    return Outcome::kParsed;
  }

  bool ParseClassCharacter(std::size_t class_begin, char32_t& r) {
    if (pos_ >= n_) return Fail(kMissingBracket, p_.substr(class_begin));
    if (p_[pos_] == '\\') return ParseEscape(r);
    std::size_t size;
    if (!DecodeRune(p_, pos_, r, size)) return Fail(kBadUTF8);
    pos_ += size;
    return true;
  }

  bool ParseClass() {
    const std::size_t begin = pos_++;
    if (pos_ < n_ && p_[pos_] == '^') ++pos_;
    // "]" right after "[" or "[^" is a member, not the end.
    bool first = true;
    while (pos_ < n_ && (p_[pos_] != ']' || first)) {
      first = false;
      if (n_ - pos_ > 2 && p_[pos_] == '[' && p_[pos_ + 1] == ':') {
        const Outcome outcome = ParseClassName();
        if (outcome == Outcome::kFailed) return false;
        if (outcome == Outcome::kParsed) continue;
      }
      if (n_ - pos_ > 2 && p_[pos_] == '\\' && (p_[pos_ + 1] == 'p' || p_[pos_ + 1] == 'P')) {
        if (!ParseUnicodeClass()) return false;
        continue;
      }
      if (n_ - pos_ >= 2 && p_[pos_] == '\\' && IsPerlClass(p_[pos_ + 1])) {
        pos_ += 2;
        continue;
      }
      const std::size_t range = pos_;
      char32_t lo;
      if (!ParseClassCharacter(begin, lo)) return false;
      // "a-]" ends with a literal "-"; otherwise "-" makes a range.
      if (n_ - pos_ >= 2 && p_[pos_] == '-' && p_[pos_ + 1] != ']') {
        ++pos_;
        char32_t hi;
        if (!ParseClassCharacter(begin, hi)) return false;
        if (hi < lo) return Fail(kBadCharRange, From(range));
      }
    }
    if (pos_ >= n_) return Fail(kMissingBracket, p_.substr(begin));
    ++pos_;
    return true;
  }

  std::string_view p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  std::vector<Frame> frames_;
  std::size_t no_class_name_from_ = kNone;
  std::string error_;
};

}  // namespace

Analysis Analyze(std::string_view pattern) { return Parser(pattern).Run(); }

Error Check(std::string_view pattern) {
  Analysis analysis = Analyze(pattern);
  if (!analysis.error.empty()) return Error::New(std::move(analysis.error));
  if (analysis.expanded_size > kMaxExpandedSize) return Error::New(std::string(kTooLarge));
  return {};
}

}  // namespace platform::regexp
