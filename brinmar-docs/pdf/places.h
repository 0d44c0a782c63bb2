#pragma once
// The places of an opened PDF: its AcroForm fields with the labels a reader sees beside them
// ("p1"…), or the blanks of a flat form found in the page geometry ("q1"…).

#include <string>
#include <string_view>

#include "pdf/open.h"

namespace brinmar::docs {

// A label made from a field name: the last part without its index, words split at "_", "-"
// and lower-to-upper steps, trailing digits dropped ("VesselName[0]" gives "Vessel Name");
// empty for generic names ("Text5") and for results of 2 bytes or fewer.
std::string readableName(std::string_view full);

// The label-like text run nearest to a rectangle of a page read (1-based): to its left, to its
// right (preferred when `preferRight`) or above it; empty when there is none.
std::string nearText(const PdfDoc& doc, int page, bool preferRight, const pBox& r);

// Places and anchors of an interactive form, one per field, in reading order.
void formSpecs(PdfDoc& doc);

// Places and anchors of a flat form: fillers, rules, boxes and caption boxes after labels,
// and rows of small check boxes; numbered as found, in reading order.
void flatSpecs(PdfDoc& doc);

}  // namespace brinmar::docs
