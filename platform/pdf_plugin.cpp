#include "platform/pdf_plugin.h"

#include <string_view>

#include "platform/heap.h"
#include "platform/log.h"
#include "platform/plugin.h"

// The stripped PDF shared object, built into the program (pdflib_image.cpp, made by the build).
extern "C" const char brinmarPdfLibStart[];
extern "C" const char brinmarPdfLibEnd[];

namespace brinmar {

Result<void*> pdfPluginSymbol(const char* symbol) {
  static const Result<void*> lib = [] {
    auto l = loadEmbeddedLib(
        "brinmar-pdf",
        std::string_view(brinmarPdfLibStart, size_t(brinmarPdfLibEnd - brinmarPdfLibStart)));
    if (!l) logf("pdf: {}", l.error().detail);
    // The libraries' pages just read in are given back at the end of the next quiet spell,
    // also when this load came in a quiet one (a background task's).
    markBusy();
    return l;
  }();
  Result<void*> sym = lib ? embeddedSymbol(*lib, symbol) : std::unexpected(lib.error());
  if (!sym) return fail("pdf_lib", sym.error().detail);
  return sym;
}

}  // namespace brinmar
