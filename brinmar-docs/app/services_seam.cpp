// Seam: the mail import and PDF filler subsystems replace
// this file.

#include "app/seams.h"

namespace brinmar::docs {

// TODO: the import of the mail application's data lands with its subsystem; until then the
// snapshot stays as stored.
brinmar::Status importMail(App&, bool) { return {}; }

std::vector<std::string> agentAddrs(App&) { return {}; }

std::vector<std::string> agentDomains(App&) { return {}; }


int ocrQueueCount(App&) { return 0; }

void setupPDFFonts() {}

}  // namespace brinmar::docs
