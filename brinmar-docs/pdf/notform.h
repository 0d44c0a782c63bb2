#pragma once
// The document-or-form test of a flat PDF: the pages that read as prose lose their blanks.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/open.h"

namespace brinmar::docs {

// A word of a page in top-left page coordinates, as the scan reader gives words.
struct ProseWord {
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;
  int conf = 0;
};

// A page's prose: its prose lines and the words they hold.
struct ProseCount {
  int lines = 0, words = 0;
};
using ProseFn = std::function<ProseCount(const std::vector<ProseWord>&)>;

// The prose measure of the scan reader's page geometry.
ProseCount textProse(const std::vector<ProseWord>& words);

// The 1-based numbers of the pages that read as prose: without blanks, 12 prose lines or more;
// with blanks (2 each), at least 40 prose words and more than 30 per point.
std::set<int> docPages(const PdfDoc& doc, const ProseFn& prose = textProse);

// A flat PDF loses the blanks on its prose pages; true, with notDoc set, when none is left.
// Interactive forms and scans are not judged.
bool dropIfDocument(PdfDoc& doc, const ProseFn& prose = textProse);

}  // namespace brinmar::docs
