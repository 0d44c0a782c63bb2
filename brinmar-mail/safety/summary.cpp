// The safety summary of the Today screen and the safety reminders made from it.

#include <algorithm>

#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/text.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

// Trimming drops the blank left over when either name part is empty.
std::string crewName(const CrewMember& m) {
  return std::string(trimSpace(m.given + " " + m.family));
}

// The min keeps the end iterator inside a list shorter than three.
std::string firstThree(const std::vector<std::string>& v, std::string_view sep) {
  return joined(std::vector<std::string>(v.begin(), v.begin() + std::min<size_t>(v.size(), 3)),
                sep);
}

void restPart(const RestStore& rest, const std::vector<CrewMember>& crew, const std::string& today,
              safetySum& s) {
  // Both ends count, so the window is 15 dates: for today 2024-03-20 it starts at 2024-03-06.
  const std::string from = addDate(today, -14);
  for (const auto& [id, days] : rest.days) {
    // Days are sorted by date: the first one from `from` on decides.
    const auto it = days.lower_bound(from);
    // The upper bound matters because days may be entered ahead: a first hit later than today
    // means that this record has nothing in the window.
    if (it != days.end() && it->first <= today) {
      s.restOn = true;
      break;
    }
  }
  // With no recent rest day for anyone, nobody is listed as missing and no issues are counted, so
  // neither rest reminder is raised.
  if (!s.restOn) return;
  // Six days back plus today makes a seven-day span.
  const std::string week = addDate(today, -6);
  for (const CrewMember& m : crew) {
    const RestDays* days = rest.daysOf(m.id);
    // Needs s.yesterday, which safetySummary sets before calling this. Today's absent entry is not
    // held against anyone.
    if (!days || !days->contains(s.yesterday)) s.restMissing.push_back(crewName(m));
    const restEval ev = rest.restEvaluate(m.id, week, today, today);
    bool named = false;
    for (const RestIssue& i : ev.Issues) {
      // An issue with exc filled in is left out of the count, the names and the latest date.
      if (!i.exc.empty()) continue;
      s.restNC++;
      // restNC counts issues while the names count people: a member with three issues adds 3 but
      // is named once.
      if (!named) s.restNCNames.push_back(crewName(m));
      named = true;
      // Keeps the latest issue date, which the reminder's link opens.
      if (i.date > s.restNCDate) s.restNCDate = i.date;
    }
  }
}

void lsaPart(const LSAStore& lsa, const std::string& today, safetySum& s) {
  const std::vector<LSAItemOut> items = lsa.itemsOut(today);
  s.lsaItems = int(items.size());
  for (const LSAItemOut& o : items) {
    // Tasks are counted, not items, so one item with two overdue tasks adds 2.
    for (const LSATaskOut& t : o.tasks) {
      if (t.level == "due") s.lsaDue++;
      if (t.level == "overdue") s.lsaOverdue++;
    }
    if (o.item.status == "defect") s.lsaDefect++;
  }
  // Only the first item is looked at, so the name shown depends on the order itemsOut returns.
  if (!items.empty() && (items[0].level == "overdue" || items[0].level == "due")) {
    s.lsaFirst = items[0].item.name;
    s.lsaFirstDue = items[0].next;
  }
  s.weekly = lsa.inspState("weekly", today);
  s.monthly = lsa.inspState("monthly", today);
}

void drillPart(const DrillStore& drills, const std::vector<CrewMember>& crew,
               const std::string& today, safetySum& s) {
  s.drillRecs = int(drills.count());
  bool taken = false;
  for (const DrillPlanRow& r : drills.plan(today, crew)) {
    if (r.level == "overdue") s.drillOver.push_back(r.type.key);
    // Until a row is taken, drillNextIn holds no real candidate, so the flag lets the first one
    // in. Ties keep the earlier row: days of 5, 3, 3 select the second.
    if ((r.level == "due" || r.level == "ok") && (!taken || r.days < s.drillNextIn)) {
      s.drillNext = r.type.key;
      s.drillNextIn = r.days;
      taken = true;
    }
  }
  const Rule25 r25 = drills.rule25(today, crew);
  s.rule25 = r25.active;
  s.rule25n = int(r25.missed.size());
  s.rule25of = int(crew.size());
}

}  // namespace

safetySum safetySummary(App& a) {
  const safetyData& sd = safetyOf(a);
  safetySum s;
  const std::string today = shipToday(a);
  s.yesterday = addDate(today, -1);
  restPart(restOf(a), crewOf(a).crew, today, s);
  lsaPart(sd.lsa, today, s);
  drillPart(sd.drills, crewOf(a).crew, today, s);
  s.departed = departedWithin(a, std::chrono::hours(24));
  return s;
}

// Ids are built from the state they report: a repeat call with the same day and figures gives the
// same ids, while a changed restNC gives a new one.
void safetyReminders(App& a, const safetySum& s, const std::function<void(Reminder)>& admit) {
  const Time due = now();
  const std::string today = shipToday(a);
  const auto add = [&](std::string id, std::string kind, std::string code,
                       std::vector<std::string> args, std::string action, std::string level) {
    admit(Reminder{.id = std::move(id),
                   .kind = std::move(kind),
                   .code = std::move(code),
                   .args = std::move(args),
                   .due = due,
                   .action = std::move(action),
                   .level = std::move(level)});
  };
  if (!s.restMissing.empty())
    add("rest:miss:" + s.yesterday, "rest", "r.restMiss",
        {std::to_string(s.restMissing.size()), firstThree(s.restMissing, ", ")},
        "#/rest?date=" + s.yesterday, "warn");
  if (s.restNC > 0)
    add("rest:nc:" + today + ":" + std::to_string(s.restNC), "rest", "r.restNC",
        {std::to_string(s.restNC), firstThree(s.restNCNames, ", ")}, "#/rest?date=" + s.restNCDate,
        "bad");
  if (s.lsaOverdue > 0)
    add("lsa:over:" + today, "lsa", "r.lsaOver", {std::to_string(s.lsaOverdue), s.lsaFirst},
        "#/lsa?filter=due", "bad");
  // Keyed by the next date instead of today, so the id stays the same from day to day until that
  // date moves.
  for (const InspState* i : {&s.weekly, &s.monthly})
    if (i->level == "overdue")
      add("lsa:" + i->kind + ":" + i->next, "lsa", "r.lsaInsp", {i->kind, i->next},
          "#/lsa?check=" + i->kind, "warn");
  if (!s.drillOver.empty()) {
    const DrillStore& d = safetyOf(a).drills;
    std::vector<std::string> names;
    // Stops at three to match firstThree, so keys and names pair up by position; the first
    // argument still gives the full count.
    for (size_t i = 0; i < s.drillOver.size() && i < 3; i++) {
      const DrillType* t = d.typeOf(s.drillOver[i]);
      names.push_back(t ? t->name : s.drillOver[i]);
    }
    add("drill:over:" + today, "drill", "r.drillOver",
        {std::to_string(s.drillOver.size()), firstThree(s.drillOver, ","), joined(names, "|")},
        "#/drills", "warn");
  }
  // The same shortfall is raised from warn to bad once departed is set.
  if (s.rule25)
    add("drill:25:" + today, "drill", "r.drill25",
        {std::to_string(s.rule25n), std::to_string(s.rule25of)}, "#/drills",
        s.departed ? "bad" : "warn");
}

}  // namespace brinmar
