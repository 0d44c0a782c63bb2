#pragma once
// The error value every failure carries, and the Result/Status types built on it.

#include <expected>
#include <string>
#include <utility>

#include "platform/json.h"

namespace brinmar {

// A coded failure the pages translate: `code` is a snake_case key, `detail` the
// underlying message, `hr` a COM result code written "0x%08X".
struct BErr {
  std::string code;
  std::string detail = {};
  std::string hr = {};

  // The code alone, or "code: detail".
  std::string text() const { return detail.empty() ? code : code + ": " + detail; }
};

// Members are left out when empty; `code` is always written.
void to_json(Json& j, const BErr& e);
void from_json(const Json& j, BErr& e);

template <typename T>
using Result = std::expected<T, BErr>;
using Status = std::expected<void, BErr>;

// Shorthand for an error return: `return fail("open_fail", "not a local path");`
inline std::unexpected<BErr> fail(std::string code, std::string detail = {}, std::string hr = {}) {
  return std::unexpected(BErr{std::move(code), std::move(detail), std::move(hr)});
}

}  // namespace brinmar
