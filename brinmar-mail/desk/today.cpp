/*
 * Builds the reminder list of the Today screen and stores the user's word on it. remInputs copies
 * what is needed out of the application state, and remindersOf then works on that copy alone,
 * passing each candidate through admitReminder. The word is kept by reminder id, so the ids decide
 * how long a dismissal lasts: they carry the day, notice hours or warning stage, and a new one
 * makes a new reminder. setReminderStates accepts the ids this same path produces, plus those
 * stored already.
 */
#include "desk/today.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/clock.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/text.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "update/update.h"

namespace brinmar {

// A state with nothing set is written as an empty object.
void to_json(Json& j, const RemState& s) {
  j = Json::object();
  if (s.dismissed) j["dismissed"] = true;
  if (!s.snooze.isZero()) j["snooze"] = s.snooze;
  if (s.notified) j["notified"] = true;
}

void from_json(const Json& j, RemState& s) {
  jread(j, "dismissed", s.dismissed);
  jread(j, "snooze", s.snooze);
  jread(j, "notified", s.notified);
}

// With warnDays 90, 60 and 30, 45 days left gives 60, exactly 30 gives 30, and 91 gives none.
std::optional<int> certStage(const std::vector<int>& warnDays, int daysLeft) {
  std::optional<int> best;
  for (int d : warnDays)
    if (d >= daysLeft && (!best || d < *best)) best = d;
  if (best && *best <= 0) return std::nullopt;
  return best;
}

void admitReminder(std::vector<Reminder>& out, Reminder r,
                   const std::map<std::string, RemState>& rem, const Time& now) {
  auto it = rem.find(r.id);
  // A snooze ending exactly now is over. A dismissal has no end for its id.
  if (it != rem.end() && (it->second.dismissed || it->second.snooze > now)) return;
  r.isNew = it == rem.end() || !it->second.notified;
  out.push_back(std::move(r));
}

namespace {

// Lower ranks come first. An expiring certificate goes before crew warnings when bad and after
// them when not; kinds not named here, such as the brief, share the last rank.
int remRank(const Reminder& r) {
  if (r.kind == "overdue") return 0;
  if (r.kind == "noon") return 1;
  if (r.kind == "eta" || r.kind == "etajump") return 2;
  if (r.kind == "deadline") return 3;
  if (r.kind == "cert") return r.level == "bad" ? 4 : 6;
  if (r.kind == "crew") return 5;
  return 7;
}

// Today at the hours:minutes of `hm` in the zone of `day` (00:00 when unreadable).
Time atTime(const Time& day, std::string_view hm) {
  const auto t = parseHM(hm).value_or(std::pair{0, 0});
  return day.add(std::chrono::hours(t.first) + std::chrono::minutes(t.second));
}

// Used inside the etajump id, so an ETA moved to another minute makes a new reminder even if the
// earlier jump was dismissed.
std::string compactStamp(const Time& t) {
  const Civil c = t.civil();
  return fmt::format("{:04d}{:02d}{:02d}{:02d}{:02d}", c.year, c.month, c.day, c.hour, c.minute);
}

std::string ymdHM(const Time& t) {
  const Civil c = t.civil();
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", c.year, c.month, c.day, c.hour,
                     c.minute);
}

}  // namespace

std::vector<Reminder> remindersOf(const RemInputs& in) {
  std::vector<Reminder> out;
  const Profile& p = in.profile;
  if (!p.setupDone) return out;
  const Time& now = in.now;
  const int tz = tzLoc(p.tz).offsetMin;
  // Midnight on board, kept in the ship's zone: the clock times added to it and the day in the ids
  // are the ship's, not UTC.
  const Time dayStart = now.in(tz).startOfDay();
  const std::string today = formatDate(dayStart);
  auto admit = [&](Reminder r) { admitReminder(out, std::move(r), in.rem, now); };

  if (p.noonRemind && in.atSea) {
    const Time at = atTime(dayStart, p.noonRemindAt);
    bool reported = false;
    // Each report is dated in the zone of its own tz field, then compared with the ship's day as
    // text.
    for (const auto& n : in.noons)
      if (formatDate(n.when.in(tzText(n.tzField, p.tz))) == today) reported = true;
    // The set time only decides when the reminder appears; what is due is 12:00, so it can show
    // before noon.
    if (!reported && now >= at) {
      const Time noon = dayStart.add(std::chrono::hours(12));
      const Civil c = at.civil();
      admit({.id = "noon:" + today,
             .kind = "noon",
             .code = "r.noon",
             .args = {fmt::format("{:02d}:{:02d}", c.hour, c.minute), "12:00", formatRFC3339(noon)},
             .due = noon,
             .action = "#/reports/noon",
             .level = "warn"});
    }
  }

  if (in.call) {
    const auto& c = *in.call;
    // Each notice has its own id by hours, so dismissing the 48-hour one leaves the 24-hour one to
    // appear.
    for (const auto& s : c.plan) {
      if (s.status != "due") continue;
      const std::string h = std::to_string(s.hours);
      admit({.id = "eta:" + c.id + ":" + h,
             .kind = "eta",
             .code = "r.eta",
             .args = {h, c.port},
             .due = s.at,
             .action = "#/reports/eta?hours=" + h + "&port=" + c.port,
             .level = "warn"});
    }
    if (c.status == "planned" && c.eta && c.etaJump) {
      const auto& j = *c.etaJump;
      std::string plan;
      // Packs the notice plan into one argument, slots parted by commas and each written as
      // hours|time|status.
      for (const auto& s : c.plan) {
        if (!plan.empty()) plan += ",";
        plan += fmt::format("{}|{}|{}", s.hours, formatRFC3339(s.at), s.status);
      }
      // The count is in microseconds, 3.6e9 to the hour: an ETA moved from 10:00 to 13:30 gives
      // +3.5, and one moved earlier gets a minus sign.
      const double hours = double(j.to.sub(j.from).count()) / 3.6e9;
      admit({.id = "etajump:" + c.id + ":" + compactStamp(j.to),
             .kind = "etajump",
             .code = "r.etajump",
             .args = {c.port, formatRFC3339(j.from), formatRFC3339(j.to),
                      fmt::format("{:+.1f}", hours), std::to_string(c.tz), plan},
             .due = j.at,
             .action = "#/reports/eta?port=" + queryEscape(c.port) +
                       "&revised=1&prevEta=" + queryEscape(ymdHM(j.from.in(c.tz))),
             .level = "warn"});
    }
  }

  // A stored value beyond any sensible window must not overflow the conversion.
  const double remindH =
      std::isfinite(p.deadlineRemindH) ? std::clamp(p.deadlineRemindH, 0.0, kMaxSnoozeHours) : 2;
  const auto window =
      std::chrono::duration_cast<Micros>(std::chrono::duration<double, std::ratio<3600>>(remindH));
  for (const auto& t : in.dueTasks) {
    // Both ends count: a task due this very moment is still a deadline, with 0 minutes left.
    if (t.due >= now && t.due <= now.add(window)) {
      const auto left = t.due.sub(now);
      // Rounds up in whole numbers: 61 seconds give 2 minutes, 60 give 1.
      const int64_t mins = (left.count() + 59999999) / 60000000;  // a part of a minute is one
      admit({.id = "dl:" + t.key,
             .kind = "deadline",
             .code = "r.deadline",
             .args = {t.subject, std::to_string(mins)},
             .due = t.due,
             .action = "#/deadlines?task=" + t.key,
             .level = "warn"});
    } else if (t.due < now && now.sub(t.due) < std::chrono::hours(24)) {
      // The prefix differs from the deadline's, so dismissing that one doesn't hide the overdue
      // reminder.
      admit({.id = "od:" + t.key,
             .kind = "overdue",
             .code = "r.overdue",
             .args = {t.subject},
             .due = t.due,
             .action = "#/deadlines?task=" + t.key,
             .level = "bad"});
    }
  }

  for (const auto& c : in.certs) {
    if (!c.daysLeft) continue;
    // Expired certificates bypass the warning stages, so they are reminded of even when warnDays
    // is empty.
    if (*c.daysLeft < 0) {
      admit({.id = "cert:" + c.id + ":exp",
             .kind = "cert",
             .code = "r.certExpired",
             .args = {c.name},
             .due = now,
             .action = "#/certs",
             .level = "bad"});
      continue;
    }
    const auto stage = certStage(p.certWarnDays, *c.daysLeft);
    if (!stage) continue;
    // The stage is in the id: a dismissal at stage 60 holds until the days left reach stage 30.
    // The level turns bad at 30 days whatever the stages are.
    admit({.id = "cert:" + c.id + ":" + std::to_string(*stage),
           .kind = "cert",
           .code = "r.cert",
           .args = {c.name, std::to_string(*c.daysLeft)},
           .due = now,
           .action = "#/certs",
           .level = *c.daysLeft <= 30 ? "bad" : "warn"});
  }

  // Only bad warnings become reminders, and they are shown at the milder level warn.
  for (const auto& w : in.crew) {
    if (w.level != "bad") continue;
    admit({.id = "crew:" + w.id + ":" + w.doc,
           .kind = "crew",
           .code = "r.crew",
           .args = {w.name, w.doc, w.date},
           .due = now,
           .action = "#/crew",
           .level = "warn"});
  }

  // These candidates come ready-made but must still pass the stored dismissals and snoozes like
  // the rest.
  for (const Reminder& r : in.safety) admit(r);

  if (p.briefOn) {
    const Time at = atTime(dayStart, p.briefAt);
    if (now >= at && now < at.add(std::chrono::hours(6)))
      admit({.id = "brief:" + today,
             .kind = "brief",
             .code = "r.brief",
             .args = {std::to_string(in.needAction), std::to_string(in.overdue)},
             .due = at,
             .action = "#/today",
             .level = "info"});
  }

  // Certificates and crew warnings are all due now, so within a rank they tie; the stable sort
  // keeps them in register order.
  std::stable_sort(out.begin(), out.end(), [](const Reminder& a, const Reminder& b) {
    const int ra = remRank(a), rb = remRank(b);
    if (ra != rb) return ra < rb;
    return a.due < b.due;
  });

  // Must stay after the sort: sorted in, it would share rank 7 with the brief and be placed by due
  // time.
  if (!in.update.empty())
    admit({.id = "upd:" + in.update,
           .kind = "update",
           .code = "r.update",
           .args = {in.update},
           .due = now,
           .action = "#/settings?update=1",
           .level = "info"});
  return out;
}

namespace {

// The reminder inputs of the state's data and `tasks`; the safety summary is made here unless
// the caller made it already.
template <typename List>
RemInputs remInputs(App& a, const List& tasks, const safetySum* sum = nullptr) {
  RemInputs in{.profile = a.profile, .now = now(), .rem = deskOf(a).rem};
  const Report* last = latestOf(reportsOf(a).reports, {"arrival", "departure"});
  in.atSea = !last || last->type == "departure";
  for (const Report& r : reportsOf(a).reports) {
    if (r.type != "noon") continue;
    auto it = r.fields.find("tz");
    in.noons.push_back({r.when, it == r.fields.end() ? std::string() : it->second});
  }
  if (PortCall* c = currentPort(a)) {
    RemInputs::Call call{
        .id = c->id, .port = c->port, .status = c->status, .tz = c->tz, .eta = c->eta};
    if (c->etaJump)
      call.etaJump = RemInputs::Jump{c->etaJump->from, c->etaJump->to, c->etaJump->at};
    for (const NoticeSlot& s : noticePlan(a, c)) call.plan.push_back({s.hours, s.at, s.status});
    in.call = std::move(call);
  }
  // listedTask gives the Task behind either element type, which lets one template serve both
  // overloads of reminders.
  for (const auto& e : tasks)
    if (const Task& t = listedTask(e); t.state == "open" && t.due)
      in.dueTasks.push_back({t.key, t.subject, *t.due});
  for (const Cert& c : crewOf(a).certs) in.certs.push_back({c.id, c.name, daysLeft(c, in.now)});
  for (const CrewWarn& w : crewWarnings(a))
    in.crew.push_back({w.id, w.name, w.doc, w.date, w.level});
  const auto admit = [&in](Reminder r) { in.safety.push_back(std::move(r)); };
  if (sum) {
    safetyReminders(a, *sum, admit);
  } else {
    safetyReminders(a, safetySummary(a), admit);
  }
  // Counts over the same tasks as the deadlines above, so the brief's numbers match the list.
  const Digest d = digest(a, tasks);
  in.needAction = d.needAction;
  in.overdue = d.overdue;
  in.update = updAvailable();
  return in;
}

// The ids a reminder state may be stored for: each reminder the data makes now, whatever
// its stored state, and each id stored before.
std::set<std::string> knownReminders(App& a) {
  RemInputs in = remInputs(a, taskRows(a));
  in.rem.clear();
  std::set<std::string> ids;
  for (const Reminder& r : remindersOf(in)) ids.insert(r.id);
  for (const auto& [id, st] : deskOf(a).rem) ids.insert(id);
  return ids;
}

}  // namespace

std::vector<Reminder> reminders(App& a, const std::vector<Task>& tasks) {
  if (!a.profile.setupDone) return {};
  return remindersOf(remInputs(a, tasks));
}

std::vector<Reminder> reminders(App& a, const TaskRows& tasks, const safetySum* sum) {
  // Checked before the inputs are gathered, which spares the safety summary and digest when the
  // result would be empty anyway.
  if (!a.profile.setupDone) return {};
  return remindersOf(remInputs(a, tasks, sum));
}

Status setReminderStates(App& a, const RemAction& r) {
  if (!std::isfinite(r.minutes)) return fail("bad_request", "minutes is not a number");
  std::vector<std::string> ids = r.ids;
  if (!r.id.empty()) ids.push_back(r.id);
  // A state stored for an id no reminder has would only grow the file.
  const std::set<std::string> known = knownReminders(a);
  // All ids are checked before the first change; checking inside the loop below would leave
  // earlier ids changed when a later one is refused.
  for (const std::string& id : ids)
    if (!known.contains(id)) return fail("bad_request", fmt::format("no reminder {}", quoteGo(id)));
  const Time t = now();
  for (const std::string& id : ids) {
    // Starts from the stored state, so a snooze keeps the notified mark and a dismissal keeps the
    // snooze time.
    RemState st = deskOf(a).rem[id];
    if (r.action == "dismiss") {
      st.dismissed = true;
    } else if (r.action == "snooze") {
      // snoozeLength takes hours: 90 minutes are passed as 1.5.
      st.snooze = t.add(snoozeLength(r.minutes / 60));
    } else if (r.action == "notified") {
      st.notified = true;
    }
    deskOf(a).rem[id] = st;
  }
  return a.save("reminders.json");
}

}  // namespace brinmar
