// Strict decoding into the map from key to raw JSON text that the schema
// syntax pass uses. Each raw value must be a fixed point of the cleaning: read
// back inside an object, it comes out byte for byte the same.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "internal/platform/ascii/ascii.h"
#include "internal/platform/json/record.h"
#include "pkg/runtimeprotocol/wire.h"

namespace {

using RawMap = std::optional<std::map<std::string, platform::json::RawMessage>>;

using platform::ascii::IsJSONSpace;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsJSONSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsJSONSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view b(reinterpret_cast<const char*>(data), size);

  RawMap first;
  const platform::Error err = runtimeprotocol::decodeStrict(b, first, false);
  RawMap second;
  const platform::Error again = runtimeprotocol::decodeStrict(b, second, false);
  FUZZ_CHECK(err.Text() == again.Text(), err.Text() + " / " + again.Text());
  if (err) {
    FUZZ_CHECK(fuzzcheck::StartsWith(err.Text(), "invalid_json: "), err.Text());
    return 0;
  }
  FUZZ_CHECK(first == second, "the same bytes decoded to two maps");
  FUZZ_CHECK(first.has_value() == (Trimmed(b) != "null"), b);
  if (!first) return 0;
  for (const auto& [key, raw] : *first) {
    FUZZ_CHECK(!raw.text.empty(), key);
    RawMap wrapped;
    const platform::Error rerr =
        runtimeprotocol::decodeStrict("{\"k\":" + raw.text + "}", wrapped, false);
    FUZZ_CHECK(!rerr, rerr.Text() + " for " + raw.text);
    FUZZ_CHECK(wrapped && wrapped->size() == 1 && wrapped->begin()->second == raw, raw.text);
  }
  return 0;
}
