#include "core/profile.h"

#include "core/addrs.h"
#include "core/clock.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {

void to_json(Json& j, const Group& g) {
  j = Json::object();
  j["id"] = g.id;
  j["kind"] = g.kind;
  if (!g.name.empty()) j["name"] = g.name;
  if (!g.port.empty()) j["port"] = g.port;
  j["emails"] = g.emails;
  if (g.found != 0) j["found"] = g.found;
}

void from_json(const Json& j, Group& g) {
  jread(j, "id", g.id);
  jread(j, "kind", g.kind);
  jread(j, "name", g.name);
  jread(j, "port", g.port);
  jread(j, "emails", g.emails);
  jread(j, "found", g.found);
}

#define BRINMAR_PROFILE_MEMBERS(X)                                                              \
  X(vessel)                                                                                     \
  X(prefix)                                                                                     \
  X(imo)                                                                                        \
  X(callSign)                                                                                   \
  X(flag) X(company) X(master) X(signature) X(tz) X(groups) X(subjects) X(link) X(linkKbps)     \
      X(limitKB) X(tariffPerMB) X(currency) X(htmlReports) X(scanDays) X(prioritySenders)       \
          X(readBodies) X(extraFolders) X(outlookMode) X(account) X(noonRemind) X(noonRemindAt) \
              X(deadlineRemindH) X(briefOn) X(briefAt) X(certWarnDays) X(setupDone) X(myLang)   \
                  X(autoTr) X(shipSystem) X(updated)

void to_json(Json& j, const Profile& p) {
  j = Json::object();
#define X(m) j[#m] = p.m;
  BRINMAR_PROFILE_MEMBERS(X)
#undef X
  if (p.etaJumpH != 0) j["etaJumpH"] = p.etaJumpH;
}

void from_json(const Json& j, Profile& p) {
#define X(m) jread(j, #m, p.m);
  BRINMAR_PROFILE_MEMBERS(X)
#undef X
  jread(j, "etaJumpH", p.etaJumpH);
}

#undef BRINMAR_PROFILE_MEMBERS

const std::map<std::string, std::string, std::less<>>& shipSystemKinds() {
  static const std::map<std::string, std::string, std::less<>> kinds = {
      {"pal", "web"},   {"amos", "both"},    {"shipnet", "web"},
      {"bass", "both"}, {"danaos", "both"},  {"starips", "desktop"},
      {"helm", "web"},  {"sertica", "both"}, {"other", "both"},
  };
  return kinds;
}

Profile defaultProfile() { return Profile{}; }

void Profile::normalize() {
  if (prefix.empty() && vessel.empty()) prefix = "MV";
  if (link.empty()) {
    link = "vsat";
    linkKbps = 2000;
  }
  if (linkKbps <= 0) linkKbps = 2000;
  if (limitKB <= 0) limitKB = 2048;
  if (scanDays < 1 || scanDays > 120) scanDays = 14;
  if (outlookMode != "outlook" && outlookMode != "file") outlookMode = "auto";
  // subjects and groups cannot be absent here: a std::map and a std::vector are
  // always written as {} and [].
  if (currency.empty()) currency = "USD";
  if (tariffPerMB < 0) tariffPerMB = 0;
  if (noonRemindAt.empty()) noonRemindAt = "11:30";
  if (briefAt.empty()) briefAt = "07:30";
  if (deadlineRemindH <= 0) deadlineRemindH = 2;
  if (certWarnDays.empty()) certWarnDays = {90, 60, 30};
  if (tz < -720 || tz > 840) tz = 0;
  if (!shipSystemKinds().contains(shipSystem)) shipSystem.clear();
  for (Group& g : groups) {
    if (g.id.empty()) g.id = newID();
    g.emails = cleanAddrs(g.emails);
  }
}

std::string Profile::VesselFull() const {
  const std::string name = toUpper(trimSpace(vessel));
  if (name.empty()) return {};
  const std::string pre = toUpper(trimSpace(prefix));
  return pre.empty() ? name : pre + " " + name;
}

std::string Profile::SignatureText() const {
  const std::string_view typed = trimSpace(signature);
  return typed.empty() ? autoSignature(*this) : std::string(typed);
}

std::string autoSignature(const Profile& p) {
  std::string out;
  if (const std::string_view m = trimSpace(p.master); !m.empty()) {
    out += "Capt. ";
    out += m;
    out += '\n';
  }
  const std::string full = p.VesselFull();
  out += full.empty() ? "Master" : "Master, " + full;
  const std::string_view imo = trimSpace(p.imo), call = trimSpace(p.callSign);
  if (!imo.empty() || !call.empty()) {
    out += '\n';
    if (!imo.empty()) out += "IMO " + std::string(imo);
    if (!imo.empty() && !call.empty()) out += " / ";
    if (!call.empty()) out += "Call sign " + toUpper(call);
  }
  return out;
}

const Group* Profile::agentFor(std::string_view portName) const {
  const std::string want = toLower(trimSpace(portName));
  if (want.empty()) return nullptr;
  for (const Group& g : groups) {
    if (g.kind != "agent") continue;
    const std::string have = toLower(trimSpace(g.port));
    if (have.empty()) continue;
    if (have.find(want) != have.npos || want.find(have) != want.npos) return &g;
  }
  return nullptr;
}

}  // namespace brinmar
