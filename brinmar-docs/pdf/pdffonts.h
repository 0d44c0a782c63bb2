#pragma once
// The PDF filler's user fonts: the folder `pdffonts` in the data folder, the Roboto Regular
// packed into the program installed there once, and the TrueType fonts loaded from it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace brinmar::docs {

// One TrueType font of the folder: its program as the PDF embeds it (FontFile2) and what a
// Type0/Identity-H font dictionary and its ToUnicode map need of it.
struct PdfFont {
  std::string name;     // "Roboto-Regular": the file's name without ".ttf"
  std::string program;  // the font file's bytes
  int unitsPerEm = 1000;
  int ascent = 0, descent = 0, capHeight = 0;       // font units
  int bbox[4] = {0, 0, 0, 0};                       // xMin, yMin, xMax, yMax in font units
  std::vector<uint16_t> advances;                   // by glyph id, font units
  std::vector<std::pair<char32_t, uint16_t>> cmap;  // code point → glyph id, sorted

  // The glyph id of a character; 0 (the missing glyph) when the font lacks it.
  uint16_t glyph(char32_t c) const;
  // The advance of a glyph in thousandths of an em.
  double width(uint16_t gid) const;
};

// The font of a TrueType file's bytes. Fails "bad_file" naming the table that is missing or
// damaged.
[[nodiscard]] Result<PdfFont> parseTrueType(std::string name, std::string bytes);

// The work of setupPDFFonts in `dataDir`: makes `pdffonts` (0755) and points the user fonts at
// it, installs the packed Roboto Regular as "Roboto-Regular.ttf" when the file is missing, and
// loads every ".ttf" of the folder. Failures are only logged ("pdf fonts: …", "pdf fonts:
// install: …", "pdf fonts: load: …") and end the work.
void preparePDFFonts(const std::string& dataDir);

// The user-font folder; empty before the fonts are prepared.
std::string pdfFontDir();
// A loaded user font by name ("Roboto-Regular"); null when it is not loaded. The fonts an idle
// process let go are loaded again first (a failure logged as at preparing).
std::shared_ptr<const PdfFont> pdfUserFont(std::string_view name);

}  // namespace brinmar::docs
