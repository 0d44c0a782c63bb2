/*
 * Turns the mail import's state into JSON, in which counts and lists appear even when zero or
 * empty, and forwards provenance lookups to the ship file.
 */
#include "app/seams.h"

#include <filesystem>

#include "app/store.h"
#include "platform/text.h"

namespace brinmar::docs {

void to_json(brinmar::Json& j, const MailInfo& m) {
  j = brinmar::Json::object();
  j["dir"] = m.dir;
  j["found"] = m.found;
  j["files"] = m.files;
  if (!m.at.isZero()) j["at"] = m.at;
  j["keys"] = m.keys;
  j["crew"] = m.crew;
  j["certs"] = m.certs;
  j["ports"] = m.ports;
  if (!m.vessel.empty()) j["vessel"] = m.vessel;
}

std::string fromOf(const App& a, std::string_view key) { return a.ship.fromOf(key); }

}  // namespace brinmar::docs
