#pragma once
// The attachment workshop's PDF steps: whole documents rewritten through qpdf, in memory.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// A PDF through qpdf's optimiser (object streams, recompressed streams), in memory.
// Fails "pdf_bad" with qpdf's text.
[[nodiscard]] Result<std::string> compressPDF(std::string_view pdf);

// The number of pages of a PDF; 0 for bytes that do not read as one (qpdf, recovering what
// it can).
int pdfPageCount(std::string_view pdf);

// The PDF with each of `pages` (from 1, all within the document) turned by `angle` degrees
// clockwise, a multiple of 90. Fails "att_pdf" with qpdf's text.
[[nodiscard]] Result<std::string> rotatePages(std::string_view pdf, const std::vector<int>& pages,
                                              int angle);

// A new PDF of the pages of `order` (from 1, all within the document), in that order.
// Fails "att_pdf" with qpdf's text.
[[nodiscard]] Result<std::string> collectPages(std::string_view pdf, const std::vector<int>& order);

}  // namespace brinmar
