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

MailInfo mailInfo(App& a) {
  MailInfo m;
  if (a.ship.mail) {
    m.at = a.ship.mail->at;
    m.keys = int(a.ship.mail->vals.size());
    m.crew = int(a.ship.mail->crew.size());
    m.certs = int(a.ship.mail->certs.size());
    m.ports = int(a.ship.mail->ports.size());
    if (auto it = a.ship.mail->vals.find("vessel.name"); it != a.ship.mail->vals.end())
      m.vessel = it->second.v;
  }
  return m;
}

std::string fromOf(const App& a, std::string_view key) {
  auto v = a.ship.rawOK(key);
  return v ? v->from : std::string();
}

}  // namespace brinmar::docs
