// Payload schema checking. Every fault is one of the schema codes, a strict
// decode fault, or the JSON reader's own type mismatch for "properties".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "pkg/runtimeprotocol/schema.h"

namespace {

bool KnownFault(std::string_view text) {
  for (std::string_view code :
       {"invalid_schema_depth", "invalid_schema", "invalid_bound_type", "invalid_schema_type",
        "invalid_object_keywords", "invalid_required", "invalid_items", "invalid_pattern",
        "invalid_bounds", "invalid_enum"}) {
    if (text == code) return true;
  }
  // A property may be named by the empty text, so a null member's key may be empty.
  if (fuzzcheck::StartsWith(text, "invalid_schema_null: ")) return true;
  for (std::string_view prefix :
       {"invalid_pattern: ", "invalid_json: ", "json: cannot unmarshal "}) {
    if (fuzzcheck::StartsWith(text, prefix) && text.size() > prefix.size()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view b(reinterpret_cast<const char*>(data), size);

  const platform::Error err = runtimeprotocol::ValidateSchema(b);
  const platform::Error again = runtimeprotocol::ValidateSchema(b);
  FUZZ_CHECK(err.Text() == again.Text(), err.Text() + " / " + again.Text());
  if (err) FUZZ_CHECK(KnownFault(err.Text()), err.Text());

  platform::Result<std::unique_ptr<runtimeprotocol::Schema>> parsed =
      runtimeprotocol::parseSchema(b);
  FUZZ_CHECK(parsed.ok() == !err, err.Text());
  if (parsed.ok()) FUZZ_CHECK(parsed.value() != nullptr, "an accepted schema without a root");
  return 0;
}
