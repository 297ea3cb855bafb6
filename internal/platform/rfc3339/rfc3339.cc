/*
 * Converts between RFC 3339 date-time texts and Time values by mapping civil dates to days since
 * 1970-01-01 and back. ParseTime checks each fixed-position field and separator, reads an optional
 * fraction and the zone, then folds the local date and time into seconds and subtracts the offset;
 * Parse only wraps its failure in an error. FormatUTCSeconds first rejects instants outside the
 * four-digit year range, splits the seconds into a day and a second of day, and writes each part
 * with AppendDigits.
 */
#include "internal/platform/rfc3339/rfc3339.h"

#include <cstddef>
#include <optional>

#include "internal/platform/ascii/ascii.h"

namespace platform::rfc3339 {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// The instants that YYYY-MM-DDTHH:MM:SSZ can write: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr std::int64_t kFirstSecondOfYear0 = -62167219200;
constexpr std::int64_t kLastSecondOfYear9999 = 253402300799;

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Expects a month from 1 to 12, since it indexes kDays by month - 1; ParseTime checks the month
// before calling it.
int DaysInMonth(std::int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March so that February 29 ends a year; for 1970-01-01 the year becomes
  // 1969, era 4, year of era 369, day of year 306 and day of era 135080, and 4 * 146097 + 135080 -
  // 719468 gives 0.
  year -= month <= 2;
  // Floor division for negative years, so each 400-year era of 146097 days starts at a multiple of
  // 400.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// Inverse of DaysFromCivil: day 0 shifts to 719468, giving era 4, day of era 135080, year of era
// 369, day of year 306 and shifted month 10, hence month 1, day 1 and year 369 + 1600 + 1 = 1970.
CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

// Reads a fixed-width decimal field at `at` and checks it lies in [low, high].
std::optional<int> Field(std::string_view text, std::size_t at, std::size_t width, int low,
                         int high) {
  // Fails on a text too short for the field, so the digit reads below stay in bounds.
  if (text.size() < at + width) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (!ascii::IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Writes a non-negative `value` as exactly `width` decimal digits.
void AppendDigits(std::string& out, std::int64_t value, std::size_t width) {
  // Digits are written from the right, one per division by 10; callers pass values that fit in
  // `width`, such as a year already limited to 0 to 9999.
  const std::size_t end = out.size() + width;
  out.resize(end);
  for (std::size_t i = end; i > end - width; --i, value /= 10) {
    out[i - 1] = static_cast<char>('0' + value % 10);
  }
}

bool At(std::string_view text, std::size_t at, char c) { return at < text.size() && text[at] == c; }

std::optional<Time> ParseTime(std::string_view text) {
  const auto year = Field(text, 0, 4, 0, 9999);
  const auto month = Field(text, 5, 2, 1, 12);
  // The year and month must be valid before DaysInMonth can give the day's upper bound.
  if (!year || !month || !At(text, 4, '-') || !At(text, 7, '-')) return std::nullopt;
  const auto day = Field(text, 8, 2, 1, DaysInMonth(*year, *month));
  const auto hour = Field(text, 11, 2, 0, 23);
  const auto minute = Field(text, 14, 2, 0, 59);
  const auto second = Field(text, 17, 2, 0, 59);
  if (!day || !hour || !minute || !second || !At(text, 10, 'T') || !At(text, 13, ':') ||
      !At(text, 16, ':')) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int32_t nanoseconds = 0;
  if (At(text, at, '.')) {
    const std::size_t first_digit = ++at;
    // Each fraction digit weighs a tenth of the one before, from 10^8 ns down; after the ninth
    // digit scale is 0, so further digits are consumed but add nothing. ".5" gives 500000000.
    std::int32_t scale = 100000000;
    for (; at < text.size() && ascii::IsDigit(text[at]); ++at) {
      nanoseconds += (text[at] - '0') * scale;
      scale /= 10;
    }
    // A dot must be followed by at least one digit.
    if (at == first_digit) return std::nullopt;
  }
  std::int64_t offset_seconds = 0;
  if (At(text, at, 'Z')) {
    ++at;
  } else if (At(text, at, '+') || At(text, at, '-')) {
    const auto offset_hour = Field(text, at + 1, 2, 0, 23);
    const auto offset_minute = Field(text, at + 4, 2, 0, 59);
    if (!offset_hour || !offset_minute || !At(text, at + 3, ':')) return std::nullopt;
    // "+05:30" gives 19800 seconds; text[at] is known to hold a sign here.
    offset_seconds = (*offset_hour * 60 + *offset_minute) * 60;
    if (text[at] == '-') offset_seconds = -offset_seconds;
    // Steps past the sign, the hours, the colon and the minutes.
    at += 6;
  } else {
    return std::nullopt;
  }
  // Any text left after the zone rejects the whole text.
  if (at != text.size()) return std::nullopt;
  const std::int64_t local =
      DaysFromCivil(*year, *month, *day) * kSecondsPerDay + (*hour * 60 + *minute) * 60 + *second;
  // The offset tells how far local time runs ahead of UTC, so it is subtracted: 01:00:00+01:00 is
  // 00:00:00Z.
  return Time{local - offset_seconds, nanoseconds};
}

}  // namespace

Result<Time> Parse(std::string_view text) {
  if (auto t = ParseTime(text)) return *t;
  return Error::New("not an RFC 3339 date-time");
}

Result<std::string> FormatUTCSeconds(Time t) {
  // These bounds keep the UTC year within 0 to 9999, so AppendDigits never receives a negative or
  // five-digit year.
  if (t.UnixSeconds < kFirstSecondOfYear0 || t.UnixSeconds > kLastSecondOfYear9999) {
    return Error::New("year outside 0000 to 9999");
  }
  // Floor division, so instants before 1970 land on the right day.
  std::int64_t days = t.UnixSeconds / kSecondsPerDay;
  std::int64_t second_of_day = t.UnixSeconds % kSecondsPerDay;
  // C++ division truncates toward zero: -1 gives days 0 and second -1, corrected here to day -1
  // and second 86399, which writes 1969-12-31T23:59:59Z.
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  std::string out;
  AppendDigits(out, date.year, 4);
  out.push_back('-');
  AppendDigits(out, date.month, 2);
  out.push_back('-');
  AppendDigits(out, date.day, 2);
  out.push_back('T');
  AppendDigits(out, second_of_day / 3600, 2);
  out.push_back(':');
  AppendDigits(out, second_of_day / 60 % 60, 2);
  out.push_back(':');
  AppendDigits(out, second_of_day % 60, 2);
  out.push_back('Z');
  return out;
}

}  // namespace platform::rfc3339
