// The mail application's PDF calls in the program: each forwards to the PDF shared object,
// loaded on the first call; while it cannot be loaded each fails "pdf_lib" with the loader's
// reason, and a page count is 0.

#include "shell/pdflib.h"
#include "platform/pdf_plugin.h"

namespace brinmar {
namespace {

Result<const MailPdfLib*> lib() { return pdfPluginTable<MailPdfLib>(kMailPdfLibEntry); }

}  // namespace

Result<PdfText> pdfReadText(std::string_view data, int maxPages, PdfBudget budget) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->pdfReadText(data, maxPages, budget);
}

Result<std::string> compressPDF(std::string_view pdf) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->compressPDF(pdf);
}

int pdfPageCount(std::string_view pdf) {
  auto l = lib();
  return l ? (*l)->pdfPageCount(pdf) : 0;
}

Result<std::string> rotatePages(std::string_view pdf, const std::vector<int>& pages, int angle) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->rotatePages(pdf, pages, angle);
}

Result<std::string> collectPages(std::string_view pdf, const std::vector<int>& order) {
  auto l = lib();
  if (!l) return std::unexpected(l.error());
  return (*l)->collectPages(pdf, order);
}

}  // namespace brinmar
