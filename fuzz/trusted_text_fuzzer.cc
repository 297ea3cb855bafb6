// The fast readers of trusted text against the checking reader, on the same
// accepted text: every object's members and every list's items, as the index
// and bracket skips find them, must be what the token reader reads, key by key
// and byte for byte. Positions the readers were never meant to start from, and
// the bracket skip on text nobody checked, must stay within the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "internal/platform/json/decoder.h"
#include "internal/platform/json/json.h"
#include "internal/platform/json/trusted_text.h"
#include "pkg/runtimeprotocol/wire.h"

namespace {

using platform::Result;
using platform::json::Decoder;
using platform::json::RawMember;
using platform::json::TrustedText;

// Containers compared, and how deep: enough to pass the indexed depth, few
// enough that the slow reference (which reads each subtree again) stays quick.
constexpr std::size_t kMaxContainers = 256;
constexpr std::size_t kMaxDepth = TrustedText::kIndexedDepth + 16;

std::string Joined(const std::vector<RawMember>& members) {
  std::string out;
  for (const auto& [key, value] : members) out.append(key).append(" = ").append(value).append("\n");
  return out;
}

// Every container down to kMaxDepth, read by the fast readers and by the
// checking reader (ReadObjectRaw, ReadArrayRaw) from the same bytes.
void CompareTree(const TrustedText& text) {
  struct Open {
    std::size_t begin;
    std::size_t depth;
  };
  std::vector<Open> pending{{text.SkipSpace(0), 1}};
  std::size_t seen = 0;
  while (!pending.empty() && seen++ < kMaxContainers) {
    const Open open = pending.back();
    pending.pop_back();
    const std::size_t end = text.SkipValue(open.begin);
    const std::string_view raw = text.Slice(open.begin, end);
    auto descend = [&](std::size_t begin) {
      const char c = text.At(begin);
      if ((c == '{' || c == '[') && open.depth < kMaxDepth)
        pending.push_back({begin, open.depth + 1});
    };
    if (text.At(open.begin) == '{') {
      std::vector<RawMember> fast;
      platform::json::ForEachMember(
          text, open.begin, [&](std::string_view key, std::size_t begin, std::size_t value_end) {
            fast.emplace_back(platform::json::DecodeKey(key), text.Slice(begin, value_end));
            descend(begin);
          });
      Result<std::vector<RawMember>> slow = platform::json::ReadObjectRaw(raw);
      FUZZ_CHECK(slow.ok(), slow.error().Text() + " reading " + std::string(raw));
      FUZZ_CHECK(fast == slow.value(), Joined(fast) + "--- against ---\n" + Joined(slow.value()));
    } else if (text.At(open.begin) == '[') {
      std::vector<std::string> fast;
      platform::json::ForEachItem(text, open.begin, [&](std::size_t begin, std::size_t item_end) {
        fast.emplace_back(text.Slice(begin, item_end));
        descend(begin);
      });
      Result<std::vector<std::string>> slow = platform::json::ReadArrayRaw(raw);
      FUZZ_CHECK(slow.ok(), slow.error().Text() + " reading " + std::string(raw));
      FUZZ_CHECK(fast == slow.value(), raw);
    }
  }
}

// The top-level members or items as a token reader returns them: key (empty in
// a list) and value text, by NextValue.
std::vector<RawMember> TopLevel(Decoder d) {
  std::vector<RawMember> out;
  Result<platform::json::Token> open = d.Next();
  if (!open.ok()) return out;
  const bool object = open.value().kind == platform::json::TokenKind::kBeginObject;
  if (!object && open.value().kind != platform::json::TokenKind::kBeginArray) return out;
  while (d.More()) {
    std::string key;
    if (object) {
      Result<platform::json::Token> k = d.Next();
      if (!k.ok()) return out;
      key = std::move(k.value().text);
    }
    Result<std::string_view> value = d.NextValue();
    if (!value.ok()) return out;
    out.emplace_back(std::move(key), value.value());
  }
  return out;
}

// Every reader started from the first brackets of the text, strings
// included: wrong readings are expected there, reads past the end are not.
void StayWithin(const TrustedText& text) {
  std::size_t starts = 0;
  for (std::size_t i = 0; i < text.size() && starts < kMaxContainers; ++i) {
    if (text.At(i) != '{' && text.At(i) != '[') continue;
    ++starts;
    auto within = [&](std::size_t begin, std::size_t end) {
      FUZZ_CHECK(begin <= end, "a value ends before it begins");
      FUZZ_CHECK(text.Slice(begin, end).size() <= text.size(), "a value past the text");
    };
    platform::json::ForEachMember(text, i, [&](std::string_view key, std::size_t b, std::size_t e) {
      (void)platform::json::DecodeKey(key);
      within(b, e);
    });
    platform::json::ForEachItem(text, i, within);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string b(reinterpret_cast<const char*>(data),
                      size);  // no byte past the end to lean on

  // The bracket skip on text nobody checked reads nonsense, within bounds.
  (void)TopLevel(Decoder::SkippingByBrackets(b));

  Decoder reader(b, Decoder::Index::kContainerEnds);
  const bool whole = reader.NextValue().ok() && !reader.End();
  std::optional<TrustedText> text = reader.Trusted();
  FUZZ_CHECK(text.has_value() == whole, b);
  const Result<TrustedText> strict = runtimeprotocol::WalkStrict(b);
  if (strict.ok()) FUZZ_CHECK(text.has_value(), "the strict walk accepted what the reader refused");
  if (!text) return 0;

  CompareTree(*text);
  if (strict.ok()) CompareTree(strict.value());
  const std::vector<RawMember> checked = TopLevel(Decoder(b));
  FUZZ_CHECK(TopLevel(Decoder(*text)) == checked, Joined(checked));
  FUZZ_CHECK(TopLevel(Decoder::SkippingByBrackets(b)) == checked, Joined(checked));
  StayWithin(*text);
  return 0;
}
