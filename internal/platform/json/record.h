// Record declarations: the one description of a record from which the JSON
// readers and the writer work (like field tags on a struct).
//
// A record states its declaration next to its members:
//
//   struct Requirement {
//     int64_t Major = 0;
//     int64_t MinMinor = 0;
//     static constexpr std::string_view kTypeName = "runtimeprotocol.Requirement";
//     static constexpr auto kMembers = std::tuple{
//         Member{"major", &Requirement::Major},
//         Member{"min_minor", &Requirement::MinMinor, kOmitEmpty},
//     };
//   };
//
// The member kind follows from the C++ type:
//   std::string                          text
//   std::int64_t                         signed 64-bit integer
//   std::uint32_t                        unsigned 32-bit integer
//   bool                                 boolean
//   a declared record R                  record
//   std::optional<std::vector<K>>        list of K (absent kept apart from empty)
//   std::optional<std::map<std::string, K>>  map from text to K (absent kept apart)
//   std::optional<R>, std::unique_ptr<R> optional record
//   std::optional<std::string>           optional text
//   std::optional<bool>                  optional boolean
//   std::optional<NumberText>            optional number text
//   RawMessage                           raw JSON text
//   Value                                untyped JSON value
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_RECORD_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_RECORD_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace platform::json {

inline constexpr bool kOmitEmpty = true;

template <class R, class F>
struct Member {
  using Record = R;
  using Field = F;
  std::string_view key;
  F R::*field;
  bool omit_empty = false;
  constexpr Member(std::string_view k, F R::*f, bool omit = false)
      : key(k), field(f), omit_empty(omit) {}
};

template <class R>
concept DeclaredRecord = requires {
  R::kMembers;
  R::kTypeName;
};

// A raw JSON text, held in the compact form the reader produced. Empty: no text.
struct RawMessage {
  std::string text;
  bool operator==(const RawMessage&) const = default;
};

// A JSON number held as its literal text.
struct NumberText {
  std::string literal;
  bool operator==(const NumberText&) const = default;
};

// An untyped JSON value. Numbers keep their literal text. Destruction is
// iterative, so values nested 10000 deep free without deep recursion.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;                                    // number literal or decoded string
  std::vector<Value> items;                            // array items
  std::vector<std::pair<std::string, Value>> members;  // object members, input order

  Value() = default;
  Value(const Value&);
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();
  bool operator==(const Value&) const;
};

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_RECORD_H_
