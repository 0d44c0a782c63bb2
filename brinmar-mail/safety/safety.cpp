#include "safety/safety.h"

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/log.h"

namespace brinmar {

void loadSafety(App& a) {
  auto s = std::make_unique<safetyData>();
  loadJSON("rest.json", s->rest);
  loadJSON("lsa.json", s->lsa);
  loadJSON("drills.json", s->drills);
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
      st = saveJSON(name, s.drills);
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
