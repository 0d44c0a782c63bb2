// Seam: the mail import, demo seeding, document recognition and PDF filler subsystems replace
// this file.

#include "app/seams.h"

namespace brinmar::docs {

// TODO: the import of the mail application's data lands with its subsystem; until then the
// snapshot stays as stored.
brinmar::Status importMail(App&, bool) { return {}; }

std::vector<std::string> agentAddrs(App&) { return {}; }

// TODO: demo seeding lands with the demo data.
void seedDemo(App&) {}

int ocrQueueCount(App&) { return 0; }

// TODO: intake lands with document recognition; until then a file makes no document.
brinmar::Result<std::vector<std::string>> intake(App&, std::string_view, std::string_view,
                                                 const MailRef*, std::string_view) {
  return std::vector<std::string>{};
}

void setupPDFFonts() {}

}  // namespace brinmar::docs
