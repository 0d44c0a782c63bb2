// The PDF shared object's table of the mail application's PDF calls.

#include "shell/pdflib.h"

extern "C" const brinmar::MailPdfLib* brinmarMailPdfLib() {
  using namespace brinmar;
  static constexpr MailPdfLib lib{
      .pdfReadText = &pdfReadText,
      .compressPDF = &compressPDF,
      .pdfPageCount = &pdfPageCount,
      .rotatePages = &rotatePages,
      .collectPages = &collectPages,
  };
  return &lib;
}
