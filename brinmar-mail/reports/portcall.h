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
  std::string report;  // left out when empty
};
void to_json(Json& j, const EtaJump& e);
void from_json(const Json& j, EtaJump& e);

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
// Absent times and etaJump, an empty agent and empty notes are left out.
void to_json(Json& j, const PortCall& p);
void from_json(const Json& j, PortCall& p);

}  // namespace brinmar
