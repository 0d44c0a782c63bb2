#pragma once
// The Adobe Glyph List: glyph names and the code points they stand for (generated into
// glyphlist.cpp by make_glyphlist.sh).

#include <span>
#include <string_view>

namespace brinmar::docs {

struct GlyphName {
  std::string_view name;
  std::u32string_view text;
};

// Every entry, sorted by name in byte order.
std::span<const GlyphName> adobeGlyphList();

}  // namespace brinmar::docs
