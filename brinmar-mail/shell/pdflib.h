#pragma once
// The mail application's calls into its PDF code over qpdf: in the program a part of the PDF
// shared object, loaded on the first call (as the documents module's, pdf/pdflib.h); tests and
// tools link it directly.

#include <string>
#include <string_view>
#include <vector>

#include "folders/folder_pdftext.h"
#include "mailwork/att_pdf.h"
#include "platform/result.h"

namespace brinmar {

struct MailPdfLib {
  Result<PdfText> (*pdfReadText)(std::string_view data, int maxPages, PdfBudget budget);
  Result<std::string> (*compressPDF)(std::string_view pdf);
  int (*pdfPageCount)(std::string_view pdf);
  Result<std::string> (*rotatePages)(std::string_view pdf, const std::vector<int>& pages,
                                     int angle);
  Result<std::string> (*collectPages)(std::string_view pdf, const std::vector<int>& order);
};

// The shared object's C function that answers its table.
inline constexpr const char* kMailPdfLibEntry = "brinmarMailPdfLib";

}  // namespace brinmar
