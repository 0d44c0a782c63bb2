#pragma once
// The most places a form may have, checked by every reader while it detects.

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace brinmar::docs {

// The most places (fields and list tables) one form may have: real port forms have well under
// a thousand, the generated 200-page benchmark form 7,000. A reader that finds more stops
// detecting and fails "too_big", so nothing is matched or stored of a file built to hold
// hundreds of thousands.
inline constexpr size_t kMaxPlaces = 10'000;

// The error of a form past kMaxPlaces.
inline BErr tooManyPlaces() {
  return BErr{.code = "too_big", .detail = "more than " + std::to_string(kMaxPlaces) + " places"};
}

}  // namespace brinmar::docs
