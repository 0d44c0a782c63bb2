#pragma once
// The ship's passage plan: waypoints, planned speeds and the derived totals (route.json).

#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct RouteWP {
  double lat = 0, lon = 0;  // degrees
  std::string name;
  double speed = 0;  // kn of the leg ending here; 0 = not given
};
void to_json(Json& j, const RouteWP& w);
void from_json(const Json& j, RouteWP& w);

struct Route {
  std::string name, from, to, fromCty, toCty;
  std::optional<Time> etd;
  double speed = 0;  // kn for legs without their own; 0 = not given
  std::vector<RouteWP> wps;
  std::string file, format;
  Time imported;
  double total = 0;  // NM, 1 decimal
  std::optional<Time> planEta;

  // Recomputes total, planEta (from etd at the legs' planned speeds, to the minute), the
  // empty from/to (the end waypoints' names) and the name ("from – to", else "Route").
  void finish();
};
void to_json(Json& j, const Route& r);
void from_json(const Json& j, Route& r);

}  // namespace brinmar
