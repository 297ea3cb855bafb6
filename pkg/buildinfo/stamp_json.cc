#include "pkg/buildinfo/buildinfo_internal.h"

namespace buildinfo {

// This library has no JSON binding reader to lean on yet, so a stamp reads as
// unreadable ("invalid_build_stamp") rather than half-read.
platform::Error readStampJSON(std::string_view, Info&) {
  return platform::Error::New("no stamp reader");
}

}  // namespace buildinfo
