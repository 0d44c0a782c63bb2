#pragma once
// The 14 standard PDF fonts: their names and advance widths (Adobe's core metrics, as the
// metric-compatible AFM files of fonts-urw-base35 give them, packed at build time).

#include <string_view>

namespace brinmar::docs {

// Whether `name` is exactly one of the 14 names (Helvetica, Times-Roman, Courier-Bold,
// Symbol, ZapfDingbats, ...).
bool isStd14(std::string_view name);

// The advance width, in thousandths of the font size, of the glyph that the font's built-in
// encoding has at the character's code point; 1000 when it has none there; 0 when `name` is
// no standard font.
int std14Width(std::string_view name, char32_t c);

}  // namespace brinmar::docs
