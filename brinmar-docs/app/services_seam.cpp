// Seam: the mail import, demo seeding and PDF filler subsystems replace
// this file.

#include "app/seams.h"

namespace brinmar::docs {

// TODO: demo seeding lands with the demo data.
void seedDemo(App&) {}

int ocrQueueCount(App&) { return 0; }

void setupPDFFonts() {}

}  // namespace brinmar::docs
