#pragma once
// JSON conventions shared by both parts: member order as declared, case-insensitive
// member lookup on decode, Go-compatible text (HTML escapes, replaced invalid UTF-8).

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// std::optional as JSON: null when empty (the library's own support came later).
namespace nlohmann {
template <typename T>
struct adl_serializer<std::optional<T>> {
  template <typename J>
  static void to_json(J& j, const std::optional<T>& o) {
    if (o) {
      j = *o;
    } else {
      j = nullptr;
    }
  }
  template <typename J>
  static void from_json(const J& j, std::optional<T>& o) {
    if (j.is_null()) {
      o.reset();
    } else {
      o = j.template get<T>();
    }
  }
};
}  // namespace nlohmann

namespace brinmar {

class ThinString;  // platform/thin_string.h: decodes as a std::string does

// Records serialise with members in declared order; maps come from std::map,
// so their keys are written sorted.
using Json = nlohmann::ordered_json;

// The member named `key`: an exact match, else the first that matches ignoring
// ASCII letter case; null when absent or when `obj` is not an object.
const Json* jfind(const Json& obj, std::string_view key);

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
concept Clearable = requires(T t) { t.clear(); } && !std::is_same_v<T, std::string> &&
                    !std::is_same_v<T, ThinString>;

// A JSON number as the integer type T: a whole value within T's range, as Go's
// decoder takes it; anything else throws instead of being cut to fit.
template <typename T>
T wholeNumber(const Json& v) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (std::in_range<T>(u)) return T(u);
  } else if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (std::in_range<T>(i)) return T(i);
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    // ±2^63 bounds the doubles that convert to int64_t exactly.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -0x1p63 && d < 0x1p63 &&
        std::in_range<T>(int64_t(d)))
      return T(int64_t(d));
  } else {
    return v.get<T>();  // not a number: the library's type_error
  }
  throw Json::out_of_range::create(406, "number " + v.dump() + " does not fit its member", &v);
}
// The number of names in a macro's stringified list "a, b, c".
constexpr size_t countNames(std::string_view list) {
  size_t n = 1;
  for (char c : list) n += c == ',';
  return n;
}
}  // namespace detail

// Decodes member `key` of `obj` into `out` when present; leaves `out` as it is
// when absent. A null member empties optionals and containers and leaves other
// values unchanged. A member of the wrong type throws nlohmann's type_error; an
// integer member takes only a whole number within its range (else out_of_range).
template <typename T>
void jread(const Json& obj, std::string_view key, T& out) {
  const Json* v = jfind(obj, key);
  if (!v) return;
  if (v->is_null()) {
    if constexpr (detail::IsOptional<T>::value) {
      out.reset();
    } else if constexpr (detail::Clearable<T>) {
      out.clear();
    }
    return;
  }
  if constexpr (std::is_class_v<T> && !detail::IsOptional<T>::value &&
                !std::is_same_v<T, std::string> && !detail::Clearable<T>) {
    from_json(*v, out);  // records decode over their current members
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    out = detail::wholeNumber<T>(*v);
  } else {
    out = v->get<T>();
  }
}

// An empty object with room for `members`: growing, an object's vector copies every member it
// holds (its keys are const, so nothing is moved), large lists and maps included.
inline Json jobject(size_t members) {
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(members);
  return j;
}

// Sets member `name` to `v` only when `keep`: records leave out empty members.
template <typename T>
void putIf(Json& j, const char* name, const T& v, bool keep) {
  if (keep) j[name] = v;
}
// Sets member `name` to `v` only when it is not empty.
inline void putText(Json& j, const char* name, const std::string& v) {
  putIf(j, name, v, !v.empty());
}

// Compact text as jsonOut writes it: `<`, `>`, `&`, U+2028 and U+2029 escaped,
// invalid UTF-8 replaced by U+FFFD. `indent` < 0 means compact.
std::string jsonText(const Json& j, int indent = -1);

// Frees the contents of `j`, leaving null. A store's whole tree goes in about a third of the
// time its destructor takes, which moves every value once more before freeing it.
void jsonFree(Json& j);

// Parses text; nullopt (with the parser's message in *err) when it is not JSON or
// nests arrays and objects more than 10,000 deep ("exceeded max depth").
std::optional<Json> jsonParse(std::string_view text, std::string* err = nullptr);

}  // namespace brinmar

// Declares to_json/from_json for a record whose members all serialise under
// their own names, in the order given. from_json decodes over the current
// values, so members absent from the input keep their defaults.
#define BRINMAR_JSON_TO_(m) j[#m] = o.m;
#define BRINMAR_JSON_FROM_(m) ::brinmar::jread(j, #m, o.m);
#define BRINMAR_JSON(Type, ...)                                                 \
  inline void to_json(::brinmar::Json& j, const Type& o) {                      \
    j = ::brinmar::jobject(::brinmar::detail::countNames(#__VA_ARGS__));        \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BRINMAR_JSON_TO_, __VA_ARGS__))    \
  }                                                                             \
  inline void from_json(const ::brinmar::Json& j, Type& o) {                    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(BRINMAR_JSON_FROM_, __VA_ARGS__))  \
  }
