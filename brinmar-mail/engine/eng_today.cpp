// The engine card of the Today screen.

#include <algorithm>

#include "core/numbers.h"
#include "core/state.h"
#include "engine/engine.h"

namespace brinmar {

void to_json(Json& j, const EngToday& t) {
  j = jobject(5);
  j["overdue"] = t.overdue;
  j["due"] = t.due;
  j["jobs"] = t.jobs;
  putIf(j, "orbWeek", t.orbWeek, t.orbWeek.has_value());
  putIf(j, "counters", t.counters, t.counters.has_value());
}

std::optional<int> orbWeek(App& a) {
  const ORBBook& orb = engOf(a).ORB;
  if (orb.tanks.empty()) return std::nullopt;
  const Time today = todayShip(a);
  const std::string* last = nullptr;
  for (const ORBEntry& e : orb.entries)
    if (e.op == "c11" && (!last || e.date > *last)) last = &e.date;
  if (auto d = last ? engISO(*last) : std::nullopt) return engDays(today, *d);
  if (auto o = engISO(orb.openDate)) return engDays(today, *o);
  return std::nullopt;
}

EngToday engToday(App& a) {
  EngToday out;
  for (MaintView& v : jobViews(a)) {
    const bool over = v.st.status == "overdue", due = v.st.status == "due";
    out.overdue += over;
    out.due += due;
    if ((over || due) && out.jobs.size() < 5) out.jobs.push_back(std::move(v));
  }
  out.orbWeek = orbWeek(a);
  const Time today = todayShip(a);
  if (!engOf(a).Mach.machines.empty()) {
    const auto newest =
        std::ranges::max_element(engOf(a).Mach.machines, {},
                                 [](const EngMachine& m) -> const std::string& { return m.date; });
    if (auto d = engISO(newest->date)) out.counters = engDays(today, *d);
  }
  return out;
}

}  // namespace brinmar
