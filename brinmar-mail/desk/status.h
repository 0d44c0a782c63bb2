#pragma once
// The status strip's data: the clock, the position, the next noon report, the port, the zone
// suggested and the network.

#include <optional>
#include <vector>

#include "nav/nav.h"
#include "platform/json.h"
#include "platform/time.h"
#include "reports/report.h"

namespace brinmar {

struct App;

// The next noon report at sea: its time (UTC) and whether it is due.
struct NextNoon {
  Time at;
  bool due = false;
};
// None in port: the latest arrival or departure report is an arrival. `tz`: the profile's.
std::optional<NextNoon> nextNoon(const std::vector<Report>& reports, int tz, const Time& now);

// The status strip's `pos` member; none without a position or source tag.
std::optional<Json> statusPos(const std::optional<ShipNow>& pos, const Time& now);

// The status strip's data: now, pos, next, port, tzSuggest, net, netAt (members left out as
// their rules say). The caller holds a.mu.
Json uiStatus(App& a);

}  // namespace brinmar
