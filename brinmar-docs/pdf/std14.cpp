/*
 * Finds a font's row by exact name in the generated table and reads widths from it by code point.
 */
#include "pdf/std14.h"

#include <cstdint>

namespace brinmar::docs {

// Generated from the AFM files by cmake/std14_metrics.cmake.
struct Std14Row {
  const char* name;
  uint16_t widths[256];
};
extern const Std14Row kStd14Rows[14];

namespace {

const Std14Row* rowOf(std::string_view name) {
  for (const Std14Row& r : kStd14Rows)
    if (name == r.name) return &r;
  return nullptr;
}

}  // namespace

bool isStd14(std::string_view name) { return rowOf(name) != nullptr; }

int std14Width(std::string_view name, char32_t c) {
  const Std14Row* r = rowOf(name);
  if (r == nullptr) return 0;
  // The bound is tested first because a row has 256 entries; a zero entry means no glyph.
  if (c > 255 || r->widths[c] == 0) return 1000;
  return r->widths[c];
}

}  // namespace brinmar::docs
