#pragma once
// The date check's downloads: a PDF and a workbook of the report's findings.

#include <string>

#include "crew/expiry.h"

namespace brinmar {

// Seam: one A4 landscape table of the findings.
std::string DateCheckPDF(const DCReport& r);
// Seam: one worksheet of the findings.
std::string DateCheckXLSX(const DCReport& r);

}  // namespace brinmar
