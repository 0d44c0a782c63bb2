#pragma once
// The PDF shared object the program carries (the documents module's and the mail application's
// code over qpdf), loaded on the first PDF call.

#include "platform/result.h"

namespace brinmar {

// The address of `symbol` in the PDF shared object, which the first call loads (each later one
// answers as the first). Fails "pdf_lib" (the PDF library cannot be loaded) with the reason.
[[nodiscard]] Result<void*> pdfPluginSymbol(const char* symbol);

// The table that the object's C function `entry` answers, asked once for each table type.
template <typename Table>
[[nodiscard]] Result<const Table*> pdfPluginTable(const char* entry) {
  static const Result<const Table*> table = [entry]() -> Result<const Table*> {
    auto fn = pdfPluginSymbol(entry);
    if (!fn) return std::unexpected(fn.error());
    return reinterpret_cast<const Table* (*)()>(*fn)();
  }();
  return table;
}

}  // namespace brinmar
