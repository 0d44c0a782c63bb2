// The PDF shared object's table of the module's PDF calls.

#include "pdf/fill.h"
#include "pdf/overlay.h"
#include "pdf/pdflib.h"

extern "C" const brinmar::docs::DocsPdfLib* brinmarDocsPdfLib() {
  using namespace brinmar::docs;
  static constexpr DocsPdfLib lib{
      .openPDF = &openPDF,
      .fillForm = &fillForm,
      .writeOverlay = &writeOverlay,
      .pdfPageImages = &pdfPageImages,
  };
  return &lib;
}
