// Range tables generated from UCD 15.0 by gen_tables.py (tables.cc). Internal to
// unicode.cc; everyone else asks unicode.h.
#ifndef VESCORA_INTERNAL_PLATFORM_UNICODE_TABLES_H_
#define VESCORA_INTERNAL_PLATFORM_UNICODE_TABLES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::unicode::tables {

// Inclusive code point range, sorted ascending and disjoint within a table.
struct Range {
  char32_t lo;
  char32_t hi;
};

// Code points lo, lo + stride, ... up to hi map to themselves plus delta.
struct CaseRange {
  char32_t lo;
  char32_t hi;
  std::uint32_t stride;
  std::int32_t delta;
};

// General categories L, M, N, P, S (U+0020 is added by IsPrint itself).
extern const Range kPrint[];
extern const std::size_t kPrintSize;
// The White_Space property.
extern const Range kWhiteSpace[];
extern const std::size_t kWhiteSpaceSize;
// General categories Lu, Ll, Lt, Lm, Lo, Mn, Mc, Nd, Nl, Pc.
extern const Range kWord[];
extern const std::size_t kWordSize;
// Simple upper-case mapping, identity entries left out.
extern const CaseRange kUpper[];
extern const std::size_t kUpperSize;
// The script names of Scripts.txt (long form, e.g. "Old_Italic"), sorted.
extern const std::string_view kScriptNames[];
extern const std::size_t kScriptNamesSize;

}  // namespace platform::unicode::tables

#endif  // VESCORA_INTERNAL_PLATFORM_UNICODE_TABLES_H_
