#pragma once
// The ship's passage plan: waypoints, planned speeds and the derived totals (route.json).

#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct RouteWP {
  double lat = 0, lon = 0;  // degrees
  std::string name;
  double speed = 0;  // kn of the leg ending here; 0 = not given
};
void to_json(Json& j, const RouteWP& w);
void from_json(const Json& j, RouteWP& w);

// The ship against the route. Distances NM with 1 decimal, planHrs with 2.
struct RouteProgress {
  int leg = 0;       // nearest leg, counted from 1
  double xtd = 0;    // cross-track, positive to starboard of the leg's direction
  double along = 0;  // from the first waypoint to the foot point
  double dtg = 0;    // from the foot point to the last waypoint, never negative
  std::string nextWp;
  double planHrs = 0;   // to the last waypoint at the legs' planned speeds
  double alongRaw = 0;  // `along` unrounded; not written
};
void to_json(Json& j, const RouteProgress& p);

// A run along the route: the position, the course of its leg, the leg (counted from 1) and
// whether the run went past the last waypoint (the position is then that waypoint).
struct RouteRun {
  double lat = 0, lon = 0, course = 0;
  int leg = 0;
  bool atEnd = false;
};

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
  // Where (lat, lon) lies against the nearest leg; none with fewer than 2 waypoints.
  std::optional<RouteProgress> Progress(double lat, double lon) const;
  // From the fix (lat, lon) at `from` to `to` along the route, leg after leg, at `speed` kn,
  // or each leg's planned speed when `speed` is not above 0. The position lies on the route.
  std::optional<RouteRun> DRFrom(const Time& from, const Time& to, double lat, double lon,
                                 double speed) const;
  // The planned speed of leg k (ending at waypoint k): its own, the route's, else 12 kn.
  double legSpeed(size_t k) const;
};
void to_json(Json& j, const Route& r);
void from_json(const Json& j, Route& r);

// Reads a route file: the program's own JSON (".json" or content starting "{"), GPX (".gpx"
// or "<gpx" in the first 400 bytes), RTZ (".rtz", ".xml" or content starting "<"), else CSV.
// Waypoints out of range are dropped, longitudes beyond ±180 wrapped. Fails with "route_bad"
// (the reader's message, "csv" or "csv columns") or "route_nowp" (fewer than 2 waypoints).
[[nodiscard]] Result<Route> ParseRoute(std::string_view name, std::string_view data);

// The Mercator ordinate of a latitude, in degrees.
double mercY(double lat);
// A route file's number: a JSON number, or a string with "," read as "."; else 0.
double routeNum(const Json& v);
// Whether a country (English name, any case) counts as European for the emissions scope:
// (is EU, known); an empty name is not known.
std::pair<bool, bool> euCountry(std::string_view name);

}  // namespace brinmar
