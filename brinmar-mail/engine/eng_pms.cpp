/*
 * Turns dated counter readings and job intervals into a sorted list of maintenance work. Readings
 * enter through addReading and completions through markDone; both check their input first and then
 * change the MachBook in place. On the way out, jobViews groups the readings by machine, rateOf
 * turns each group into hours a day, and jobStatus combines that rate with the counter and the
 * last completion. Status is derived again on each call and is not part of the saved book, which
 * holds machines, readings and jobs. Dates are kept as text and parsed where they are used, so a
 * date that cannot be read counts as missing.
 */
#include "engine/eng_pms.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/numbers.h"
#include "core/state.h"
#include "engine/engine.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr Micros kDay = std::chrono::hours(24);

std::string iso(const Time& t) { return formatDate(t.toUTC()); }

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

}  // namespace

void to_json(Json& j, const EngMachine& m) {
  j = jobject(6);
  j["id"] = m.id;
  j["name"] = m.name;
  j["group"] = m.group;
  putText(j, "maker", m.maker);
  j["hours"] = m.hours;
  j["date"] = m.date;
}

void from_json(const Json& j, EngMachine& m) {
  jread(j, "id", m.id);
  jread(j, "name", m.name);
  jread(j, "group", m.group);
  jread(j, "maker", m.maker);
  jread(j, "hours", m.hours);
  jread(j, "date", m.date);
}

// An absent hours value leaves the key out, while a counter of 0 is still written, because the
// test is on the optional and not on the number.
void to_json(Json& j, const JobDone& d) {
  j = jobject(4);
  j["date"] = d.date;
  if (d.hours) j["hours"] = *d.hours;
  putText(j, "by", d.by);
  putText(j, "note", d.note);
}

void from_json(const Json& j, JobDone& d) {
  jread(j, "date", d.date);
  jread(j, "hours", d.hours);
  jread(j, "by", d.by);
  jread(j, "note", d.note);
}

void to_json(Json& j, const MaintJob& m) {
  j = jobject(13);
  j["id"] = m.id;
  j["machine"] = m.machine;
  putText(j, "component", m.component);
  putText(j, "code", m.code);
  j["title"] = m.title;
  putIf(j, "everyH", m.everyH, m.everyH != 0);
  putIf(j, "everyM", m.everyM, m.everyM != 0);
  putIf(j, "everyD", m.everyD, m.everyD != 0);
  putText(j, "lastDate", m.lastDate);
  if (m.lastH) j["lastH"] = *m.lastH;
  putText(j, "resp", m.resp);
  putText(j, "note", m.note);
  putIf(j, "history", m.history, !m.history.empty());
}

void from_json(const Json& j, MaintJob& m) {
  jread(j, "id", m.id);
  jread(j, "machine", m.machine);
  jread(j, "component", m.component);
  jread(j, "code", m.code);
  jread(j, "title", m.title);
  jread(j, "everyH", m.everyH);
  jread(j, "everyM", m.everyM);
  jread(j, "everyD", m.everyD);
  jread(j, "lastDate", m.lastDate);
  jread(j, "lastH", m.lastH);
  jread(j, "resp", m.resp);
  jread(j, "note", m.note);
  jread(j, "history", m.history);
}

// The optionals are tested for presence, so a leftD or leftH of exactly 0 still reaches the
// reader.
void to_json(Json& j, const JobStatus& s) {
  j = jobject(7);
  j["status"] = s.status;
  putText(j, "nextDate", s.nextDate);
  if (s.nextH) j["nextH"] = *s.nextH;
  if (s.leftH) j["leftH"] = *s.leftH;
  if (s.leftD) j["leftD"] = *s.leftD;
  putText(j, "estDate", s.estDate);
  putText(j, "by", s.by);
}

void to_json(Json& j, const MaintView& v) {
  // This call assigns j afresh, so it has to come before the view's own keys, which then sit
  // beside the job's keys in one flat object.
  to_json(j, v.job);
  j["machName"] = v.machName;
  j["st"] = v.st;
  j["interval"] = v.interval;
}

void to_json(Json& j, const MachBook& b) {
  j = jobject(3);
  j["machines"] = b.machines;
  j["readings"] = b.readings;
  j["jobs"] = b.jobs;
}

void from_json(const Json& j, MachBook& b) {
  jread(j, "machines", b.machines);
  jread(j, "readings", b.readings);
  jread(j, "jobs", b.jobs);
}

void to_json(Json& j, const PMSImportResult& r) {
  j = jobject(6);
  j["added"] = r.added;
  j["updated"] = r.updated;
  j["machines"] = r.machines;
  j["skipped"] = r.skipped;
  j["noInterval"] = r.noInterval;
  putIf(j, "names", r.names, !r.names.empty());
}

// The order matters: hoursReport prints machines in this order, and machines of an unlisted group
// fall under "other".
const std::vector<std::string>& machGroups() {
  static const std::vector<std::string> g = {"me", "dg", "ac", "pur", "boiler", "pump", "other"};
  return g;
}

// The first matching test wins, so the order of the tests is part of the result: "Boiler feed
// pump" holds both "boiler" and "pump" and becomes "boiler".
std::string guessMachGroup(std::string_view name) {
  const std::string n = toLower(name);
  const auto any = [&](std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return contains(n, p); });
  };
  if (n == "me" || any({"main engine", "m/e", "me ", "главн", "гд"})) return "me";
  if (n == "dg" ||
      any({"generator", "d/g", "a/e", "aux. engine", "auxiliary engine", "дг", "генерат"}))
    return "dg";
  if (any({"compressor", "компрессор"})) return "ac";
  if (any({"purifier", "separator", "сепаратор"})) return "pur";
  if (any({"boiler", "котел", "котёл"})) return "boiler";
  if (any({"pump", "насос"})) return "pump";
  return "other";
}

// Lower means more urgent; jobStatus and the sort in jobViews both compare ranks with <.
int jobRank(std::string_view status) {
  if (status == "due") return 1;
  if (status == "nodata") return 2;
  if (status == "ok") return 3;
  return 0;
}

int daysFloor(const Time& a, const Time& b) {
  const double hours = double(a.sub(b).count()) / 3.6e9;
  // The small addend keeps a whole number of days from falling one short through rounding.
  // Flooring also works downwards: one hour before b gives -1, not 0.
  return int(std::floor(hours / 24 + 1e-9));
}

Time addCalendar(const Time& d, int months, int days) {
  const Civil c = d.toUTC().civil();
  // Month and day may run past their range here and are carried over by fromCivil: 31 January plus
  // one month is asked for as 31 February and lands in early March.
  return Time::fromCivil(c.year, c.month + months, c.day + days);
}

EngMachine* MachBook::machine(std::string_view id) {
  for (EngMachine& m : machines)
    if (m.id == id) return &m;
  return nullptr;
}

const EngMachine* MachBook::machine(std::string_view id) const {
  // The cast only reuses the lookup above, which changes nothing; the result is const again for
  // the caller.
  return const_cast<MachBook*>(this)->machine(id);
}

EngMachine* MachBook::machineByName(std::string_view name) {
  const std::string key = keyNorm(name);
  if (key.empty()) return nullptr;
  for (EngMachine& m : machines)
    if (keyNorm(m.name) == key) return &m;
  return nullptr;
}

std::vector<HourReading> MachBook::readingsOf(std::string_view id) const {
  std::vector<HourReading> out;
  for (const HourReading& r : readings)
    if (r.m == id) out.push_back(r);
  // Dates compare as text, which matches time order for year-month-day strings. Stability keeps
  // readings of one date in the order they were entered.
  std::stable_sort(out.begin(), out.end(),
                   [](const HourReading& x, const HourReading& y) { return x.date < y.date; });
  return out;
}

double MachBook::rate(std::string_view id, const Time& today) const {
  return rateOf(readingsOf(id), today);
}

// Divides the counter's rise between the first and last usable reading by the days between them:
// 1000 h on 1 January and 1600 h on 31 January give 600 / 30 = 20 h a day. The input must be
// sorted, since only its ends are used. A result of 0 means that no rate is known.
double rateOf(const std::vector<HourReading>& all, const Time& today) {
  std::vector<HourReading> set;
  const Time from = today.add(-125 * kDay);
  for (const HourReading& r : all)
    if (auto d = engISO(r.date); d && *d >= from) set.push_back(r);
  // With fewer than two recent readings, the last two of any age are used, so a machine that is
  // seldom read still gets a rate.
  if (set.size() < 2) {
    if (all.size() <= 2) {
      set = all;
    } else {
      set.assign(all.end() - 2, all.end());
    }
  }
  if (set.size() < 2) return 0;
  auto a = engISO(set.front().date), z = engISO(set.back().date);
  if (!a || !z) return 0;
  const double days = double(z->sub(*a).count()) / 3.6e9 / 24;
  // Less than a day apart would divide by almost nothing, and a counter that went down gives no
  // meaningful rate; both count as unknown.
  if (days < 1 || set.front().hours > set.back().hours) return 0;
  return std::min(24.0, (set.back().hours - set.front().hours) / days);
}

Result<std::string> MachBook::addReading(std::string_view id, std::string_view date, double hours) {
  EngMachine* m = machine(id);
  if (!m) return fail("bad_request", "machine");
  auto d = engISO(date);
  if (!d) return fail("bad_request", "date");
  if (hours < 0) return fail("pms_lower", m->name);
  const std::string day = iso(*d);
  // The nearest readings before and after the new date bound the value. A reading on the same date
  // is in neither, because it is about to be overwritten.
  std::optional<std::pair<Time, double>> prev, next;
  for (const HourReading& r : readings) {
    if (r.m != m->id) continue;
    auto rd = engISO(r.date);
    if (!rd) continue;
    if (*rd < *d && (!prev || *rd >= prev->first)) prev = {{*rd, r.hours}};
    if (*rd > *d && (!next || *rd < next->first)) next = {{*rd, r.hours}};
  }
  // Without an earlier reading, the machine's own counter and date serve as the lower bound, if
  // that date is earlier.
  if (!prev) {
    if (auto md = engISO(m->date); md && *md < *d) prev = {{*md, m->hours}};
  }
  // A counter may not fall over time, so the new value has to lie between its neighbours; equal
  // values pass, and the tolerance absorbs rounding.
  if ((prev && hours < prev->second - 1e-9) || (next && hours > next->second + 1e-9))
    return fail("pms_lower", m->name);
  std::string warn;
  // Compares the rise with the hours elapsed: 100 h followed by 130 h one day later is 30 against
  // 24, so the reading is stored with the warning.
  if (prev && hours - prev->second > double(d->sub(prev->first).count()) / 3.6e9 + 1e-9)
    warn = "over24";
  bool found = false;
  // A second reading for a date replaces the first instead of adding another; the loop runs on, so
  // duplicates of that date all get the new value.
  for (HourReading& r : readings) {
    if (r.m != m->id) continue;
    if (auto rd = engISO(r.date); rd && *rd == *d) {
      r.hours = hours;
      found = true;
    }
  }
  if (!found) readings.push_back({.m = m->id, .date = day, .hours = hours});
  const auto md = engISO(m->date);
  // Filling in an older date leaves the machine's current counter alone; only a reading on or
  // after its date moves it.
  if (!md || *d >= *md) {
    m->hours = hours;
    m->date = day;
  }
  return warn;
}

Status MachBook::markDone(std::string_view jobId, std::string_view date,
                          std::optional<double> hours, std::string_view by, std::string_view note) {
  auto it =
      std::find_if(jobs.begin(), jobs.end(), [&](const MaintJob& j) { return j.id == jobId; });
  if (it == jobs.end()) return fail("bad_request", "job");
  auto d = engISO(date);
  if (!d) return fail("bad_request", "date");
  // The counter taken is the machine's current one, whatever completion date is given. If the
  // machine is not found, hours stay empty and the job's hour side then reports "nodata".
  if (!hours && it->hasHours()) {
    if (const EngMachine* m = machine(it->machine)) hours = m->hours;
  }
  it->lastDate = iso(*d);
  it->lastH = hours;
  it->history.push_back(
      {.date = it->lastDate, .hours = hours, .by = std::string(by), .note = std::string(note)});
  // Entries are appended, so cutting from the front drops those recorded first.
  if (it->history.size() > 50) it->history.erase(it->history.begin(), it->history.end() - 50);
  return {};
}

// Judges the hour side and the calendar side separately, then merges them. Example: interval 500
// h, last done at 1000, counter 1300 read ten days ago, rate 10 h a day. Next is 1500 and 200 h
// are left, less 100 h run since, so 100 h. That is above a tenth of the interval, but it runs out
// in 10 days, within the 14-day limit, so the job is "due".
JobStatus jobStatus(const EngMachine* m, const Time& today, double rate, const MaintJob& j) {
  JobStatus s;
  if (!j.hasHours() && !j.hasCalendar()) {
    s.status = "nodata";
    return s;
  }
  std::optional<std::string> hourSt, calSt;
  std::optional<Time> est, due;
  if (j.hasHours()) {
    hourSt = "nodata";
    if (j.lastH && m) {
      const double next = *j.lastH + j.everyH;
      double left = next - m->hours;
      // At a running rate a reading from before today counts on: what is left and the date it
      // runs out come from today's estimated counter, so an estimate lies in the past only when
      // the hours are used up.
      Time base = engISO(m->date).value_or(today);
      if (rate > 0 && base < today) {
        left -= rate * double(daysFloor(today, base));
        base = today;
      }
      s.nextH = engRound(1, next);
      s.leftH = engRound(1, left);
      bool soon = left <= 0.1 * j.everyH;
      if (rate > 0) {
        // Works in whole days since the epoch: 8.64e10 is the microseconds in a day, and flooring
        // puts the estimate at the start of the day on which the hours run out.
        const double days =
            std::floor(double(base.utc.time_since_epoch().count()) / 8.64e10 + left / rate);
        est = Time{SysMicros(Micros(int64_t(days) * kDay.count())), 0};
        s.estDate = iso(*est);
        soon = soon || daysFloor(*est, today) <= 14;
      }
      // Exactly 0 hours left is still "due"; "overdue" starts below zero.
      hourSt = left < 0 ? "overdue" : soon ? "due" : "ok";
    }
  }
  if (j.hasCalendar()) {
    calSt = "nodata";
    if (auto last = engISO(j.lastDate)) {
      due = addCalendar(*last, j.everyM, j.everyD);
      s.leftD = daysFloor(*due, today);
      // The warning window is a tenth of the real interval, held between 1 and 14 days: 7 days
      // give 1, 30 give 3 and a year gives 14.
      const int window = std::clamp(daysFloor(*due, *last) / 10, 1, 14);
      calSt = *s.leftD < 0 ? "overdue" : *s.leftD <= window ? "due" : "ok";
    }
  }
  // The status starts as "ok", the least urgent, and the more urgent side replaces it. A side
  // without data outranks an "ok" one, so the gap shows.
  for (const auto& part : {hourSt, calSt})
    if (part && jobRank(*part) < jobRank(s.status)) s.status = *part;
  if (est && (!due || *est < *due)) {
    s.nextDate = iso(*est);
  } else if (due) {
    s.nextDate = iso(*due);
  }
  // Names the side that decided the status: the only one present, else the more urgent one, else
  // the one with the earlier date, with the calendar winning a tie.
  if (!calSt) {
    s.by = "hours";
  } else if (!hourSt) {
    s.by = "date";
  } else if (jobRank(*hourSt) != jobRank(*calSt)) {
    s.by = jobRank(*hourSt) < jobRank(*calSt) ? "hours" : "date";
  } else {
    s.by = est && due && *est < *due ? "hours" : "date";
  }
  return s;
}

// Whole years and whole weeks are shortened, other values are not: 24 months read "2 years", 18
// stay "18 months", and 14 days read "2 weeks".
std::string fmtInterval(const MaintJob& j) {
  std::vector<std::string> parts;
  const auto plural = [](int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  if (j.everyH > 0) parts.push_back(engQ(0, j.everyH) + " h");
  if (j.everyM >= 1)
    parts.push_back(j.everyM % 12 == 0 ? plural(j.everyM / 12, "year") : plural(j.everyM, "month"));
  if (j.everyD >= 1)
    parts.push_back(j.everyD % 7 == 0 ? plural(j.everyD / 7, "week") : plural(j.everyD, "day"));
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " / ") + p;
  return out;
}

std::vector<MaintView> jobViews(const MachBook& b, const Time& today) {
  // Every machine's readings in one pass over the list, then its rate once.
  std::unordered_map<std::string, std::vector<HourReading>> byMachine;
  for (const HourReading& r : b.readings) byMachine[r.m].push_back(r);
  std::unordered_map<std::string, double> rates;
  for (const EngMachine& m : b.machines) {
    if (rates.contains(m.id)) continue;
    std::vector<HourReading>& rs = byMachine[m.id];
    // rateOf relies on this order; a machine without readings gets an empty list here and a rate
    // of 0.
    std::ranges::stable_sort(rs, {}, &HourReading::date);
    rates[m.id] = rateOf(rs, today);
  }
  return jobViews(b, today, rates);
}

std::vector<MaintView> jobViews(const MachBook& b, const Time& today,
                                const std::unordered_map<std::string, double>& rates) {
  std::vector<MaintView> out;
  out.reserve(b.jobs.size());
  for (const MaintJob& j : b.jobs) {
    const EngMachine* m = b.machine(j.machine);
    // A job whose machine is not in the book keeps its place in the list: it gets rate 0, its
    // component as the name and no hour forecast.
    const auto it = m ? rates.find(j.machine) : rates.end();
    const double r = it == rates.end() ? 0 : it->second;
    out.push_back({.job = j,
                   .machName = m ? m->name : j.component,
                   .st = jobStatus(m, today, r, j),
                   .interval = fmtInterval(j)});
  }
  // Days until the job falls due, the smaller of both sides. Hours are divided by the rate, or by
  // 24 when none is known, which is the soonest they could run out: 240 h left without a rate
  // count as 10 days. Jobs with neither value get 1e9 and sort last in their rank.
  const auto key = [&](const MaintView& v) {
    double k = v.st.leftD ? double(*v.st.leftD) : 1e9;
    if (v.st.leftH) {
      auto it = rates.find(v.job.machine);
      const double r = it == rates.end() || it->second == 0 ? 24 : it->second;
      k = std::min(k, *v.st.leftH / r);
    }
    return k;
  };
  std::stable_sort(out.begin(), out.end(), [&](const MaintView& x, const MaintView& y) {
    const int rx = jobRank(x.st.status), ry = jobRank(y.st.status);
    if (rx != ry) return rx < ry;
    return key(x) < key(y);
  });
  return out;
}

std::vector<MaintView> jobViews(App& a) { return jobViews(engOf(a).Mach, todayShip(a)); }

}  // namespace brinmar
