// Run-time descriptions of declared member kinds, built once per C++ type from
// the record declarations of record.h.
//
// The readers and the writer walk these descriptions instead of being
// instantiated per record, which lets them keep their own explicit stacks: a
// recursive record (a schema node holding schema nodes) nested 10000 deep is
// read without 10000 nested calls.
#ifndef VESCORA_INTERNAL_PLATFORM_JSON_TYPEINFO_H_
#define VESCORA_INTERNAL_PLATFORM_JSON_TYPEINFO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/platform/json/record.h"

namespace platform::json {

enum class Kind : std::uint8_t {
  kString,
  kInt64,
  kUint32,
  kBool,
  kRecord,
  kList,
  kMap,
  kOptional,
  kNumberText,
  kRaw,
  kValue,
};

struct TypeInfo;
// Descriptions refer to one another through getters, so recursive records need
// no particular order of initialisation.
using TypeInfoGetter = const TypeInfo& (*)();

struct MemberInfo {
  std::string_view key;
  TypeInfoGetter type;
  bool omit_empty;
  void* (*field)(void* record);
  const void* (*const_field)(const void* record);
};

struct TypeInfo {
  Kind kind;
  std::string_view name;          // printed type name
  TypeInfoGetter elem = nullptr;  // list item, map value, optional content
  const MemberInfo* members = nullptr;
  std::size_t member_count = 0;

  // List, map and optional: whether present; make absent; make present keeping
  // what is there and return the list, map or content.
  bool (*has)(const void*) = nullptr;
  void (*reset)(void*) = nullptr;
  void* (*emplace)(void*) = nullptr;
  const void* (*get)(const void*) = nullptr;  // content of a present one
  // List: empty it; append a fresh item. Map: a fresh value under a key.
  void (*clear)(void*) = nullptr;
  void* (*append)(void*) = nullptr;
  void* (*slot)(void*, std::string&&) = nullptr;
  // List and map: entry count; item i; entry i in key order.
  std::size_t (*size)(const void*) = nullptr;
  const void* (*item)(const void*, std::size_t) = nullptr;
  // Map: visits entries in ascending key order.
  void (*each)(const void*, void* context,
               void (*visit)(void* context, std::string_view key, const void* value)) = nullptr;
};

template <class T>
struct TypeTraits;  // specialised below for every declarable kind

template <class T>
const TypeInfo& TypeOf() {
  static const TypeInfo info = TypeTraits<T>::Make();
  return info;
}

namespace detail {

template <class R, std::size_t I>
using MemberAt =
    std::remove_cvref_t<std::tuple_element_t<I, std::remove_cvref_t<decltype(R::kMembers)>>>;

template <class R, std::size_t I>
void* FieldAt(void* r) {
  return &(static_cast<R*>(r)->*(std::get<I>(R::kMembers).field));
}

template <class R, std::size_t I>
const void* ConstFieldAt(const void* r) {
  return &(static_cast<const R*>(r)->*(std::get<I>(R::kMembers).field));
}

template <class R, std::size_t... I>
const MemberInfo* MembersOf(std::index_sequence<I...>) {
  static const std::array<MemberInfo, sizeof...(I)> members = {
      MemberInfo{std::get<I>(R::kMembers).key, &TypeOf<typename MemberAt<R, I>::Field>,
                 std::get<I>(R::kMembers).omit_empty, &FieldAt<R, I>, &ConstFieldAt<R, I>}...};
  return members.data();
}

inline TypeInfo Scalar(Kind kind, std::string_view name) {
  return TypeInfo{.kind = kind, .name = name};
}

}  // namespace detail

template <>
struct TypeTraits<std::string> {
  static TypeInfo Make() { return detail::Scalar(Kind::kString, "string"); }
};
template <>
struct TypeTraits<std::int64_t> {
  static TypeInfo Make() { return detail::Scalar(Kind::kInt64, "int"); }
};
template <>
struct TypeTraits<std::uint32_t> {
  static TypeInfo Make() { return detail::Scalar(Kind::kUint32, "uint32"); }
};
template <>
struct TypeTraits<bool> {
  static TypeInfo Make() { return detail::Scalar(Kind::kBool, "bool"); }
};
template <>
struct TypeTraits<NumberText> {
  static TypeInfo Make() { return detail::Scalar(Kind::kNumberText, "number"); }
};
template <>
struct TypeTraits<RawMessage> {
  static TypeInfo Make() { return detail::Scalar(Kind::kRaw, "json.RawMessage"); }
};
template <>
struct TypeTraits<Value> {
  static TypeInfo Make() { return detail::Scalar(Kind::kValue, "interface {}"); }
};

template <DeclaredRecord R>
struct TypeTraits<R> {
  static TypeInfo Make() {
    constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(R::kMembers)>>;
    return TypeInfo{.kind = Kind::kRecord,
                    .name = R::kTypeName,
                    .members = detail::MembersOf<R>(std::make_index_sequence<n>{}),
                    .member_count = n};
  }
};

// Presence of a list, map or optional content held as std::optional<C> or
// std::unique_ptr<C>: `emplace` keeps content already there.
template <class T, class C>
TypeInfo PresenceInfo(Kind kind, std::string_view name, TypeInfoGetter elem) {
  return TypeInfo{
      .kind = kind,
      .name = name,
      .elem = elem,
      .has = [](const void* p) { return static_cast<bool>(*static_cast<const T*>(p)); },
      .reset = [](void* p) { static_cast<T*>(p)->reset(); },
      .emplace = [](void* p) -> void* {
        T& t = *static_cast<T*>(p);
        if (!t) {
          if constexpr (std::is_same_v<T, std::unique_ptr<C>>) {
            t = std::make_unique<C>();
          } else {
            t.emplace();
          }
        }
        return &*t;
      },
      .get = [](const void* p) -> const void* { return &**static_cast<const T*>(p); },
  };
}

template <class K>
struct TypeTraits<std::optional<std::vector<K>>> {
  using L = std::vector<K>;
  static TypeInfo Make() {
    TypeInfo info = PresenceInfo<std::optional<L>, L>(Kind::kList, "array", &TypeOf<K>);
    info.clear = [](void* p) { static_cast<L*>(p)->clear(); };
    info.append = [](void* p) -> void* { return &static_cast<L*>(p)->emplace_back(); };
    info.size = [](const void* p) { return static_cast<const L*>(p)->size(); };
    info.item = [](const void* p, std::size_t i) -> const void* {
      return &(*static_cast<const L*>(p))[i];
    };
    return info;
  }
};

template <class K>
struct TypeTraits<std::optional<std::map<std::string, K>>> {
  using M = std::map<std::string, K>;
  static TypeInfo Make() {
    TypeInfo info = PresenceInfo<std::optional<M>, M>(Kind::kMap, "object", &TypeOf<K>);
    info.slot = [](void* p, std::string&& key) -> void* {
      K& v = (*static_cast<M*>(p))[std::move(key)];
      v = K();
      return &v;
    };
    info.size = [](const void* p) { return static_cast<const M*>(p)->size(); };
    info.each = [](const void* p, void* context,
                   void (*visit)(void*, std::string_view, const void*)) {
      for (const auto& [key, value] : *static_cast<const M*>(p)) visit(context, key, &value);
    };
    return info;
  }
};

template <class K>
struct TypeTraits<std::optional<K>> {
  static TypeInfo Make() {
    return PresenceInfo<std::optional<K>, K>(Kind::kOptional, TypeOf<K>().name, &TypeOf<K>);
  }
};
template <class K>
struct TypeTraits<std::unique_ptr<K>> {
  static TypeInfo Make() {
    return PresenceInfo<std::unique_ptr<K>, K>(Kind::kOptional, TypeOf<K>().name, &TypeOf<K>);
  }
};

}  // namespace platform::json

#endif  // VESCORA_INTERNAL_PLATFORM_JSON_TYPEINFO_H_
