#pragma once
// The documents module's calls into its PDF code over qpdf. In the program that code is a shared
// object of its own, loaded on the first of these calls (with qpdf and the TLS library qpdf
// pulls in, which a start does not need); tests and tools link it directly.

#include <map>
#include <string>
#include <string_view>

#include "forms/model.h"
#include "pdf/open.h"
#include "pdf/pageimage.h"
#include "platform/result.h"

namespace brinmar::docs {

struct DocsPdfLib {
  Result<PdfDoc> (*openPDF)(std::string_view data, std::string_view name);
  Result<std::string> (*fillForm)(const PdfDoc& doc, const std::map<std::string, Field>& values);
  Result<std::string> (*writeOverlay)(std::string_view raw,
                                      const std::map<std::string, pAnchor>& anchors,
                                      const std::map<std::string, Field>& values);
  Result<pImage> (*pdfPageImages)(std::string_view pdf, int page);
};

// The shared object's C function that answers its table.
inline constexpr const char* kDocsPdfLibEntry = "brinmarDocsPdfLib";

}  // namespace brinmar::docs
