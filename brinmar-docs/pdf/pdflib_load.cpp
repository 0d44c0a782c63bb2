// The module's PDF calls in the program: each forwards to the PDF shared object, loaded on the
// first call; while it cannot be loaded each fails "pdf_lib" with the loader's reason.

#include "pdf/fill.h"
#include "pdf/overlay.h"
#include "pdf/pdflib.h"
#include "platform/pdf_plugin.h"

namespace brinmar::docs {
namespace {

Result<const DocsPdfLib*> lib() { return pdfPluginTable<DocsPdfLib>(kDocsPdfLibEntry); }

}  // namespace

Result<PdfDoc> openPDF(std::string_view data, std::string_view name) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->openPDF(data, name);
}

Result<std::string> fillForm(const PdfDoc& doc, const std::map<std::string, Field>& values) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->fillForm(doc, values);
}

Result<std::string> writeOverlay(std::string_view raw,
                                 const std::map<std::string, pAnchor>& anchors,
                                 const std::map<std::string, Field>& values) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->writeOverlay(raw, anchors, values);
}

Result<pImage> pdfPageImages(std::string_view pdf, int page) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->pdfPageImages(pdf, page);
}

}  // namespace brinmar::docs
