#include "safety/safety.h"

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/log.h"
#include "safety/lsa.h"

namespace brinmar {
namespace {

// drills.json as loadJSON reads it, its records older than 13 months left in the file.
void loadDrills(DrillStore& d) {
  const std::string before = addMonthsClamp(formatDate(now()), -13);
  store_detail::loadText("drills.json", [&d, &before](std::string_view text) {
    std::optional<Json> j = jsonParse(text);
    if (!j) return false;
    DrillStore copy = d;
    if (!j->is_null()) {
      try {
        j->get_to(copy);
      } catch (const Json::exception&) {
        return false;
      }
    }
    j.reset();
    copy.leaveOld(text, before);
    d = std::move(copy);
    return true;
  });
}

}  // namespace

void loadSafety(App& a) {
  auto s = std::make_unique<safetyData>();
  loadJSON("rest.json", s->rest);
  loadJSON("lsa.json", s->lsa);
  loadDrills(s->drills);
  s->rest.normalize();
  s->lsa.normalize();
  s->drills.normalize();
  a.safety = std::move(s);
}

safetyData& safetyOf(App& a) {
  std::lock_guard lock(a.safetyLoad);
  if (!a.safety) loadSafety(a);
  return *a.safety;
}

Status saveSafety(App& a, const std::vector<std::string_view>& names) {
  safetyData& s = safetyOf(a);
  Status first;
  for (std::string_view name : names) {
    Status st;
    if (name == "rest.json") {
      st = saveJSON(name, s.rest);
    } else if (name == "lsa.json") {
      st = saveJSON(name, s.lsa);
    } else if (name == "drills.json") {
      st = s.drills.cold.save(name, Json(s.drills), "recs");
    } else {
      continue;
    }
    if (st) continue;
    logf("save {}: {}", name, st.error().text());
    if (first) first = st;
  }
  return first;
}

void resetSafety(App& a) {
  auto s = std::make_unique<safetyData>();
  s->rest.normalize();
  s->lsa.normalize();
  s->drills.normalize();
  a.safety = std::move(s);
  (void)saveSafety(a, {"rest.json", "lsa.json", "drills.json"});  // each failure is logged
}

void restClockFromTZ(App& a, int oldTz, int newTz) {
  RestStore& rest = safetyOf(a).rest;
  const size_t dates = rest.clock.size();
  rest.clockFromTZ(oldTz, newTz, now());
  if (rest.clock.size() == dates && oldTz == newTz) return;
  (void)saveSafety(a, {"rest.json"});  // logged; the change is kept for the next save
}

std::string shipToday(const App& a) { return formatDate(now().in(tzLoc(a.profile.tz).offsetMin)); }

}  // namespace brinmar
