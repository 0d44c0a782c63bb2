#pragma once
// The date check's downloads in English: a PDF list of the findings (A4 landscape) and a
// workbook of the findings and of every disputed value.

#include <string>
#include <string_view>
#include <vector>

#include "crew/expiry.h"

namespace brinmar {

// The header on every page, the findings in report order, the closing line of the sources.
std::string DateCheckPDF(const DCReport& r);
// Sheets "Date check" (head, next port when the report has one, findings) and "Conflicts" (one
// row per value of each conflict, "yes" against the confirmed one).
std::string DateCheckXLSX(const DCReport& r);

// The English message; with values ": 05 May 2025 in a, b; …", and when resolved
// ". Master confirmed 05 May 2025".
std::string dcDetail(const DCItem& d);
// The English second line: a conflict about a crew document names the document first.
std::string dcSubEN(const DCItem& d);

}  // namespace brinmar
