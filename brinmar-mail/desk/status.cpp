/*
 * Gathers what the status strip shows into one JSON object, leaving out members that have no
 * value. uiStatus reads the clock once and hands that time to nextNoon and statusPos, so the ages
 * and due flags in one answer agree with its now member.
 */
#include "desk/status.h"

#include <algorithm>
#include <cmath>

#include "auto/autoset.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "update/update.h"

namespace brinmar {

std::optional<NextNoon> nextNoon(const std::vector<Report>& reports, int tz, const Time& now) {
  if (const Report* last = latestOf(reports, {"arrival", "departure"});
      last && last->type != "departure")
    return std::nullopt;
  const Time local = now.in(tz);
  const Civil c = local.civil();
  const Time noon = Time::fromCivil(c.year, c.month, c.day, 12, 0, 0, 0, tz);
  const Time tomorrow = Time::fromCivil(c.year, c.month, c.day + 1, 12, 0, 0, 0, tz);
  bool reported = false;
  for (const Report& r : reports) {
    if (r.type != "noon") continue;
    // The report's own zone decides its day, while c is today in the ship's zone.
    const Civil rc = r.when.in(fields{r.fields}.tz(tz)).civil();
    if (rc.year == c.year && rc.month == c.month && rc.day == c.day) {
      reported = true;
      break;
    }
  }
  NextNoon n;
  if (reported) {
    n.at = tomorrow;
  } else {
    // An unreported noon stays the target for six hours, 18:00 included; at 18:01 it moves to
    // tomorrow and is no longer due.
    n.at = now <= noon.add(std::chrono::hours(6)) ? noon : tomorrow;
    n.due = !(now < n.at);
  }
  n.at = n.at.toUTC();
  return n;
}

std::optional<Json> statusPos(const std::optional<ShipNow>& pos, const Time& now) {
  if (!pos || pos->src.empty()) return std::nullopt;
  // A dead-reckoned position is as old as the fix it started from, not as its own time stamp.
  const bool dr = pos->src == "dr" && pos->dr.has_value();
  const Time from = dr ? pos->dr->fixT : pos->t;
  // A position stamped ahead of the clock is new, not as old as it is ahead.
  const double minutes = std::max(0.0, std::chrono::duration<double>(now.sub(from)).count() / 60.0);
  Json j = Json::object();  // a map on the wire: members in name order
  // Rounds half a minute up: 2.5 minutes gives 3.
  j["ageMin"] = static_cast<int64_t>(std::floor(minutes + 0.5));
  if (pos->dr) j["fixTag"] = pos->dr->fixTag;
  j["lat"] = pos->lat;
  j["lon"] = pos->lon;
  j["src"] = pos->src;
  j["t"] = pos->t;
  return j;
}

Json uiStatus(App& a) {
  const Time t = now();
  Json j = Json::object();  // a map on the wire: members in name order
  const UpdSnap u = updSnapshot();
  // A network error outranks an earlier successful check, but netAt below still tells when that
  // check was.
  if (u.err == "upd_net") {
    j["net"] = "off";
  } else {
    j["net"] = u.checked == 0 ? "unknown" : "on";
  }
  if (u.checked != 0) j["netAt"] = Time::fromUnixMilli(u.checked);
  if (auto n = nextNoon(reportsOf(a).reports, a.profile.tz, t)) {
    Json next = Json::object();
    next["at"] = n->at;
    next["due"] = n->due;
    next["kind"] = "noon";
    j["next"] = std::move(next);
  }
  j["now"] = t;
  if (const PortCall* pc = currentPort(a)) j["port"] = pc->port;
  if (auto pos = statusPos(shipNow(a), t)) j["pos"] = std::move(*pos);
  if (auto s = tzSuggest(a)) j["tzSuggest"] = *s;
  return j;
}

}  // namespace brinmar
