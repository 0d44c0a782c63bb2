#pragma once
// A port call (portcalls.json).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// A large change of the ETA between two reports.
struct EtaJump {
  Time from;
  Time to;
  Time at;
  std::string report;
};
BRINMAR_JSON(EtaJump, from, to, at, report)

struct PortCall {
  std::string id;
  std::string port;
  int tz = 0;         // minutes east of UTC
  std::string agent;  // id of a contact group
  std::optional<Time> eta, etb, etd, ata, atd;
  std::string status;  // "planned", "arrived", "departed"
  std::string notes;
  std::map<std::string, std::string> notices;  // hours as text → report id
  std::vector<std::string> certIds;
  bool crewList = false;
  Time created;
  std::optional<EtaJump> etaJump;
  std::optional<Time> etaAdvised;
};
BRINMAR_JSON(PortCall, id, port, tz, agent, eta, etb, etd, ata, atd, status, notes, notices,
             certIds, crewList, created, etaJump, etaAdvised)

}  // namespace brinmar
