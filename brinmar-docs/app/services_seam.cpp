// Seam: the OCR subsystem replaces this file.

#include "app/seams.h"

namespace brinmar::docs {

int ocrQueueCount(App&) { return 0; }

}  // namespace brinmar::docs
