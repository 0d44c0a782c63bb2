// Seam: the OCR and PDF filler subsystems replace this file.

#include "app/seams.h"

namespace brinmar::docs {

int ocrQueueCount(App&) { return 0; }

void setupPDFFonts() {}

}  // namespace brinmar::docs
