// RFC 3339 date-time texts: parsing, and writing an instant in UTC.
//
// Parsing takes the RFC's date-time form with a capital "T" and "Z" only:
// YYYY-MM-DDTHH:MM:SS, an optional fraction of a second (a dot and one or more
// digits), then "Z" or an offset +HH:MM / -HH:MM. Days are checked against the
// month and leap years; a leap second (60) is not accepted.
#ifndef VESCORA_INTERNAL_PLATFORM_RFC3339_RFC3339_H_
#define VESCORA_INTERNAL_PLATFORM_RFC3339_RFC3339_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/errors/errors.h"

namespace platform::rfc3339 {

// An instant: whole seconds since 1970-01-01T00:00:00Z and the nanoseconds
// after them (0 to 999999999; digits past the ninth are dropped).
struct Time {
  std::int64_t UnixSeconds = 0;
  std::int32_t Nanoseconds = 0;
  bool operator==(const Time&) const = default;
};

// Parses `text` as a whole; the fault is "not an RFC 3339 date-time".
Result<Time> Parse(std::string_view text);

// Writes `t` in UTC as YYYY-MM-DDTHH:MM:SSZ, the fraction of a second dropped.
// Fails for an instant whose UTC year falls outside 0000 to 9999, which that
// form cannot hold (an offset can move a valid text over either end).
Result<std::string> FormatUTCSeconds(Time t);

}  // namespace platform::rfc3339

#endif  // VESCORA_INTERNAL_PLATFORM_RFC3339_RFC3339_H_
