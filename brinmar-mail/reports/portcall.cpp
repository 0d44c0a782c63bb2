#include "reports/portcall.h"

namespace brinmar {

void to_json(Json& j, const EtaJump& e) {
  j = Json{{"from", e.from}, {"to", e.to}, {"at", e.at}};
  putText(j, "report", e.report);
}

void from_json(const Json& j, EtaJump& e) {
  jread(j, "from", e.from);
  jread(j, "to", e.to);
  jread(j, "at", e.at);
  jread(j, "report", e.report);
}

void to_json(Json& j, const PortCall& p) {
  j = jobject(17);
  j["id"] = p.id;
  j["port"] = p.port;
  j["tz"] = p.tz;
  putText(j, "agent", p.agent);
  const auto putTime = [&j](const char* name, const std::optional<Time>& t) {
    if (t) j[name] = *t;
  };
  putTime("eta", p.eta);
  putTime("etb", p.etb);
  putTime("etd", p.etd);
  putTime("ata", p.ata);
  putTime("atd", p.atd);
  j["status"] = p.status;
  putText(j, "notes", p.notes);
  j["notices"] = p.notices;
  j["certIds"] = p.certIds;
  j["crewList"] = p.crewList;
  j["created"] = p.created;
  if (p.etaJump) j["etaJump"] = *p.etaJump;
  putTime("etaAdvised", p.etaAdvised);
}

void from_json(const Json& j, PortCall& p) {
  jread(j, "id", p.id);
  jread(j, "port", p.port);
  jread(j, "tz", p.tz);
  jread(j, "agent", p.agent);
  jread(j, "eta", p.eta);
  jread(j, "etb", p.etb);
  jread(j, "etd", p.etd);
  jread(j, "ata", p.ata);
  jread(j, "atd", p.atd);
  jread(j, "status", p.status);
  jread(j, "notes", p.notes);
  jread(j, "notices", p.notices);
  jread(j, "certIds", p.certIds);
  jread(j, "crewList", p.crewList);
  jread(j, "created", p.created);
  jread(j, "etaJump", p.etaJump);
  jread(j, "etaAdvised", p.etaAdvised);
}

}  // namespace brinmar
