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

brinmar::Json aiInfo(App& a) {
  brinmar::Json j = brinmar::Json::object();
  HubInfo info;
  std::string status = "ok";
  if (a.hub) {
    if (a.hub->Info) info = a.hub->Info();
    if (!a.hub->Ready || !a.hub->Complete) {
      status = "ai_off";
    } else if (auto st = a.hub->Ready(); !st) {
      status = codeOf(st.error(), "ai_off");
    }
  } else {
    info = HubInfo{"anthropic", a.set.ai.model, false};
    if (!a.set.ai.enabled) {
      status = "ai_off";
    } else if (brinmar::trimSpace(a.set.ai.key).empty()) {
      status = "ai_nokey";
    }
  }
  j["hub"] = a.hub != nullptr;
  j["provider"] = info.provider;
  j["model"] = info.model;
  j["free"] = info.free;
  j["status"] = status;
  return j;
}

std::string fromOf(const App& a, std::string_view key) {
  auto v = a.ship.rawOK(key);
  return v ? v->from : std::string();
}

}  // namespace brinmar::docs
