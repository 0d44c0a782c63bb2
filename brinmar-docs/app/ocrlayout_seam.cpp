// Seam: the OCR subsystem replaces this file.

#include "app/ocr.h"

namespace brinmar::docs {

std::unique_ptr<Layout> ocrLayout(App&, const Doc&, const PdfDoc&) { return nullptr; }

}  // namespace brinmar::docs
