#pragma once
// Services of the module that its routes and the host call: the import of the mail application's
// data, demo seeding, provenance texts, the PDF fonts and the length of the recognition queue.

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// The state of the import of the mail application's data, as the pages show it.
struct MailInfo {
  std::string dir;
  bool found = false;
  std::vector<std::string> files;  // an empty list, never null
  brinmar::Time at;                // left out when zero
  int keys = 0;
  int crew = 0;
  int certs = 0;
  int ports = 0;
  std::string vessel;  // left out when empty
};
void to_json(brinmar::Json& j, const MailInfo& m);

// The caller holds a.mu for each of these.

// Refreshes the ship file's snapshot of the mail application's data. Fails with saveShip's
// error ("write_fail"), the ship file left as it was.
[[nodiscard]] brinmar::Status importMail(App& a, bool force);
MailInfo mailInfo(App& a);
// The agents' addresses from the mail application's data.
std::vector<std::string> agentAddrs(App& a);
// The agents' mail domains from the mail application's data.
std::vector<std::string> agentDomains(App& a);
// Fills the demo ship, its documents and the demo copy of the mail application's files. Every
// step is tried; the first that fails is returned (each is logged where it fails).
[[nodiscard]] brinmar::Status seedDemo(App& a);
// The number of scans waiting for recognition (ocrQueue).
int ocrQueueCount(App& a);
// The provenance text of a ship value as the pages show it.
std::string fromOf(const App& a, std::string_view key);

// Once per process: the font files of the PDF filler in the data folder (pdf/pdffonts.cpp).
void setupPDFFonts();

}  // namespace brinmar::docs
