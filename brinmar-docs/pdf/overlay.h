#pragma once
// Values drawn over PDF pages: one line of Helvetica fitted into each place, or a cross in
// each selected check box, added to the pages as extra content.

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model.h"
#include "platform/result.h"

namespace brinmar::docs {

// x1, y1, x2, y2 in PDF user space, x1 <= x2 and y1 <= y2.
using PdfBox = std::array<double, 4>;

// Where one place is drawn: its page (from 1), its rectangle, and for mode "box" the
// rectangle and option of each box of the row.
struct OverlayPlace {
  std::string id;
  int page = 0;
  PdfBox rect{};
  std::string mode;  // "box" for a row of check boxes; anything else is text
  std::vector<PdfBox> boxes = {};
  std::vector<std::string> opts = {};
};

// The PDF `raw` with each place that has a value (not "skip", not blank) drawn on its page;
// `raw` itself when nothing is drawn. Pages that cannot be had are passed over. Fails
// "bad_file" with the PDF library's text.
[[nodiscard]] Result<std::string> writeOverlay(std::string_view raw,
                                               std::span<const OverlayPlace> places,
                                               const std::map<std::string, Field>& values);

// The WinAnsiEncoding bytes that draw a UTF-8 text: Cyrillic letters transliterated (‘Щ’ gives
// "Shch", ‘ь’ and ‘ъ’ nothing), line breaks and tabs a blank, any other character "?".
std::string overlayText(std::string_view text);
// The width in points of WinAnsiEncoding bytes in Helvetica at `size`.
double helvWidth(std::string_view winAnsi, double size);
// A PDF literal string: "(", ")" and "\" escaped, bytes below 32 and from 127 up as "\ooo".
std::string pdfStrLit(std::string_view bytes);

}  // namespace brinmar::docs
