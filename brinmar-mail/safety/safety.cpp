#include "safety/safety.h"

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/log.h"
#include "safety/lsa.h"

namespace brinmar {
namespace {

// drills.json as loadJSON reads it, its records older than 13 months left in the file (and not
// decoded unless the text is laid out otherwise).
void loadDrills(DrillStore& d) {
  const std::string before = addMonthsClamp(formatDate(now()), -13);
  store_detail::loadText("drills.json", [&d, &before](std::string_view text) {
    DrillStore copy = d;
    if (copy.loadHeld(text, before)) {
      d = std::move(copy);
      return true;
    }
    copy = d;
    std::optional<Json> j = jsonParse(text);
    if (!j) return false;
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

// rest.json as loadJSON reads it, the days of each seafarer before `before` left in the file
// (their text is not decoded), with each one's earliest such day of 48 cells.
void loadRest(RestStore& r, const std::string& before) {
  store_detail::loadMapped("rest.json", [&r, &before](std::string_view text) {
    ColdMembers cold;
    const std::optional<std::string> held = cold.leave("rest.json", text, "days", before);
    std::optional<Json> j = jsonParse(held ? std::string_view(*held) : text);
    if (!j) return false;
    RestStore copy = r;
    if (!j->is_null()) {
      try {
        j->get_to(copy);
      } catch (const Json::exception&) {
        return false;
      }
    }
    jsonFree(*j);
    for (const ColdMembers::Group& g : cold.groups()) {
      for (const ColdMembers::Item& it : g.items) {
        const auto v = ColdMembers::valueOf(text.substr(it.off, it.len));
        const std::optional<Json> day = v ? jsonParse(*v) : std::nullopt;
        if (!day || !day->is_object()) continue;
        const Json* c = jfind(*day, "c");
        if (!c || !c->is_string() || c->get_ref<const std::string&>().size() != 48) continue;
        copy.coldFirst[g.key] = std::string(it.key());
        break;
      }
    }
    copy.cold = std::move(cold);
    r = std::move(copy);
    return true;
  });
}

}  // namespace

void loadSafety(App& a) {
  auto s = std::make_unique<safetyData>();
  loadJSON("lsa.json", s->lsa);
  loadDrills(s->drills);
  s->lsa.normalize();
  s->drills.normalize();
  safetyHold(a).safety = std::move(s);
}

safetyData& safetyOf(App& a) {
  std::lock_guard lock(safetyHold(a).safetyLoad);
  if (!safetyHold(a).safety) loadSafety(a);
  return *safetyHold(a).safety;
}

RestStore& restOf(App& a) {
  safetyData& s = safetyOf(a);
  std::lock_guard lock(safetyHold(a).safetyLoad);
  if (!s.restRead) {
    // The month before this one is held whole with the days its views reach before it.
    const std::string month = addMonthsClamp(formatDate(now()), -2).substr(0, 7);
    loadRest(s.restStore, month + "-01");
    s.restStore.normalize();
    s.restRead = true;
  }
  return s.restStore;
}

Status saveSafety(App& a, const std::vector<std::string_view>& names) {
  safetyData& s = safetyOf(a);
  Status first;
  for (std::string_view name : names) {
    Status st;
    if (name == "rest.json") {
      RestStore& rest = restOf(a);
      st = rest.cold.save(name, Json(rest), "days");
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

Status resetSafety(App& a) {
  auto s = std::make_unique<safetyData>();
  s->restStore.normalize();
  s->restRead = true;
  s->lsa.normalize();
  s->drills.normalize();
  safetyHold(a).safety = std::move(s);
  return saveSafety(a, {"rest.json", "lsa.json", "drills.json"});  // each failure is logged
}

void restClockFromTZ(App& a, int oldTz, int newTz) {
  RestStore& rest = restOf(a);
  const size_t dates = rest.clock.size();
  rest.clockFromTZ(oldTz, newTz, now());
  if (rest.clock.size() == dates && oldTz == newTz) return;
  (void)saveSafety(a, {"rest.json"});  // logged; the change is kept for the next save
}

std::string shipToday(const App& a) { return formatDate(now().in(tzLoc(a.profile.tz).offsetMin)); }

}  // namespace brinmar
