#pragma once
// Values drawn over PDF pages: one line of Helvetica fitted into each place, or a cross in
// each selected check box, added to the pages as extra content.

#include <map>
#include <string>
#include <string_view>

#include "forms/model.h"
#include "pdf/open.h"
#include "platform/result.h"

namespace brinmar::docs {

// The PDF `raw` with each place (anchor by place id) that has a value (not "skip", not blank)
// drawn on its page; `raw` itself when nothing is drawn. Pages that cannot be had are passed
// over. Fails "bad_file" with the PDF library's text.
[[nodiscard]] Result<std::string> writeOverlay(std::string_view raw,
                                               const std::map<std::string, pAnchor>& anchors,
                                               const std::map<std::string, Field>& values);

// The WinAnsiEncoding bytes that draw a UTF-8 text: Cyrillic letters transliterated (‘Щ’ gives
// "Shch", ‘ь’ and ‘ъ’ nothing), line breaks and tabs a blank, any other character "?".
std::string overlayText(std::string_view text);
// The width in points of WinAnsiEncoding bytes in Helvetica at `size`.
double helvWidth(std::string_view winAnsi, double size);
// A PDF literal string: "(", ")" and "\" escaped, bytes below 32 and from 127 up as "\ooo".
std::string pdfStrLit(std::string_view bytes);

}  // namespace brinmar::docs
