// Field detection on Excel sheets.

#include "forms/xlsx.h"

namespace brinmar::docs {

void XlsxDoc::detect() {}

}  // namespace brinmar::docs
