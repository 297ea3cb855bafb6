// Strict decoding into the manifest record, both with undeclared keys refused
// (as manifest parsing does) and dropped. Dropping may only ever forgive an
// undeclared key, so the two verdicts are tied to each other.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view b(reinterpret_cast<const char*>(data), size);

  runtimeprotocol::Manifest strict;
  const platform::Error strict_err = runtimeprotocol::decodeStrict(b, strict, true);
  runtimeprotocol::Manifest again;
  const platform::Error again_err = runtimeprotocol::decodeStrict(b, again, true);
  // Our walks over objects are ordered, so even the choice among several
  // faults repeats.
  FUZZ_CHECK(strict_err.Text() == again_err.Text(), strict_err.Text() + " / " + again_err.Text());

  runtimeprotocol::Manifest lenient;
  const platform::Error lenient_err = runtimeprotocol::decodeStrict(b, lenient, false);

  for (const platform::Error* err : {&strict_err, &lenient_err}) {
    if (*err) FUZZ_CHECK(fuzzcheck::StartsWith(err->Text(), "invalid_json: "), err->Text());
  }
  if (!strict_err) {
    FUZZ_CHECK(strict == again, "the same bytes decoded to two records");
    FUZZ_CHECK(!lenient_err, lenient_err.Text());
    FUZZ_CHECK(strict == lenient, "dropping no key changed the record");
  }
  if (!lenient_err && strict_err) {
    FUZZ_CHECK(fuzzcheck::StartsWith(strict_err.Text(), "invalid_json: unknown field "),
               strict_err.Text());
  }
  return 0;
}
