/*
 * Holds hours of work and rest as strings of 48 half-hour cells for a person and date, where '0'
 * is a cell without work and the other letters come from the task table. Typed ranges are parsed
 * into cells, RestStore::setDay checks and stores them, and timelineOf strings the days together
 * for restMonthOut and restPeople to report on. Clock changes alter a day's length: an advance
 * drops cells, a retard repeats some, and the repeated ones are kept in RestDay::x. Older days may
 * lie in the store's cold part, so writers call warm first, while RestReach lends such days to the
 * store for its own lifetime.
 */
#include "safety/rest.h"  // own header first: proves it stands alone

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/report.h"
#include "safety/safety.h"

namespace brinmar {

// The code must be upper case, since restTaskByCode raises its input before comparing. The cell
// letter must differ from '0' (no work) and 'u' (no record). A new code also has to go into
// kRestCodedPattern, or typed text will not recognise it.
const std::vector<restTask> restTasks = {
    {'w', "SW", "Sea watch"},      {'s', "SN", "Sea work"},       {'p', "PW", "Port watch"},
    {'n', "PN", "Port work"},      {'b', "SB", "Short break"},    {'t', "ST", "Study / training"},
    {'2', "DR", "Drill / muster"}, {'3', "EM", "Emergency work"}, {'1', "WK", "Work"},
};

// RestStore::normalize matches these by id and puts any that a store lacks in front of its own, in
// this order.
const std::vector<RestTemplate> builtinRestTpl = {
    {"w04", "Watch 00-04 / 12-16", "SW 00:00-04:00, 12:00-16:00", true},
    {"w48", "Watch 04-08 / 16-20", "SW 04:00-08:00, 16:00-20:00", true},
    {"w812", "Watch 08-12 / 20-24", "SW 08:00-12:00, 20:00-24:00", true},
    {"day", "Day work 08-12 / 13-17", "SN 08:00-12:00, 13:00-17:00", true},
    {"day6", "Day work 06-12 / 13-17", "SN 06:00-12:00, 13:00-17:00", true},
    {"galley", "Galley 05:30-09:00 / 10:30-13:30 / 16:00-18:30",
     "SN 05:30-09:00, 10:30-13:30, 16:00-18:30", true},
    {"mess", "Messman 06:00-09:30 / 11:00-13:30 / 16:30-19:00",
     "SN 06:00-09:30, 11:00-13:30, 16:30-19:00", true},
};

// Group 1 is a task code; groups 2 to 5 are start hour, start minutes, end hour and end minutes,
// and restApplyRanges relies on those numbers. The separator before the minutes is optional, so
// "0800-1200" reads as 08:00 to 12:00.
const std::string_view kRestCodedPattern =
    "(?i)\\b(SW|SN|PW|PN|SB|ST|DR|EM|WK)\\b|(\\d{1,2})(?:[:.h]?(\\d{2}))?\\s*[-–—]\\s*(\\d{1,2})"
    "(?:[:.h]?(\\d{2}))?";
// The same range without the task code, so its groups are numbered one lower: 1 to 4.
const std::string_view kRestRangePattern =
    "(\\d{1,2})(?:[:.h]?(\\d{2}))?\\s*[-–—]\\s*(\\d{1,2})(?:[:.h]?(\\d{2}))?";

namespace {

// Work strings as version 1 stored the built-ins.
const std::map<std::string, std::string_view> restOldWork = {
    {"w04", "00:00-04:00, 12:00-16:00"},
    {"w48", "04:00-08:00, 16:00-20:00"},
    {"w812", "08:00-12:00, 20:00-24:00"},
    {"day", "08:00-12:00, 13:00-17:00"},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 48 half hours without a record.
constexpr std::string_view kUnrecorded = "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu";

// Half hours in any range: 0..48 as "HH:MM".
std::string slotHM(int slot) { return fmt::format("{:02d}:{:02d}", slot / 2, slot % 2 * 30); }

// Rounds to the nearest half hour, halves up.
double halfHour(double v) { return std::floor(v * 2 + 0.5) / 2; }

// Reduces a list to the size and place of its retards, in order of time, so that setClock can
// compare two lists without regard to who set them or when. Takes a copy because restClockOK sorts
// what it is given.
std::vector<std::pair<int, int>> retards(std::vector<ClockChange> changes) {
  std::vector<std::pair<int, int>> out;
  if (!restClockOK(changes)) return out;  // a rejected list counts as no change
  for (const ClockChange& c : changes)
    if (c.min < 0) out.emplace_back(c.min, c.at);
  return out;
}

}  // namespace

// Any name but "exc" yields the RestRules defaults. The emptied set is filled in by
// RestRules::normalize, which turns everything but "mlc" into "stcw".
RestRules restPreset(std::string_view name) {
  RestRules r;
  r.set = "";
  if (name == "exc") {
    r.preset = "exc";
    r.min7 = 70;
    r.maxPeriods = 3;
    r.minOther = 1;
  }
  return r;
}

void RestRules::normalize() {
  const RestRules d = restPreset("std");
  // Written as !(v > 0) so that a NaN also falls back to the default. Rounding comes after the
  // range check: 10.25 becomes 10.5, and 10.2 becomes 10.
  const auto hours = [](double& v, double def, double hi) {
    if (!(v > 0) || v < 0.5 || v > hi) v = def;
    v = halfHour(v);
  };
  hours(min24, d.min24, 24);
  hours(min7, d.min7, 168);
  hours(min7norm, d.min7norm, 168);
  hours(minLong, d.minLong, 24);
  hours(maxGap, d.maxGap, 48);
  // Zero is a valid value here, unlike for the hours above, so this field has its own check; a NaN
  // fails both comparisons and becomes 0.
  if (!(minOther >= 0 && minOther <= 24)) minOther = 0;
  minOther = halfHour(minOther);
  if (maxPeriods < 1 || maxPeriods > 6) maxPeriods = d.maxPeriods;
  if (excDays7 < 0 || excDays7 > 7) excDays7 = d.excDays7;
  if (excWeeks < 1 || excWeeks > 8) excWeeks = d.excWeeks;
  if (preset != "std" && preset != "exc") preset = "custom";
  if (set != "mlc") set = "stcw";
  basis = std::string(trimSpace(basis));
}

// Ignores case and outer blanks, so " sw " finds SW. The pointer leads into the constant table and
// is never the caller's to free; nullptr means an unknown code.
const restTask* restTaskByCode(std::string_view code) {
  const std::string up = toUpper(trimSpace(code));
  for (const restTask& t : restTasks)
    if (t.Code == up) return &t;
  return nullptr;
}

const restTask* restTaskOf(char c) {
  for (const restTask& t : restTasks)
    if (t.C == c) return &t;
  return nullptr;
}

// '0' has no entry in the task table but is a valid cell. The 'u' of an unrecorded half hour is
// refused, so setDay cannot store it.
bool isCellByte(char c) { return c == '0' || restTaskOf(c) != nullptr; }

// An empty string passes, so callers that need a whole day check for 48 cells as well.
bool validCells(std::string_view s) { return std::all_of(s.begin(), s.end(), isCellByte); }

void to_json(Json& j, const RestDay& d) {
  j = jobject(3);
  j["c"] = d.c;
  putIf(j, "x", d.x, !d.x.empty());
  putIf(j, "n", d.n, !d.n.empty());
}
void from_json(const Json& j, RestDay& d) {
  jread(j, "c", d.c);
  jread(j, "x", d.x);
  jread(j, "n", d.n);
}

void to_json(Json& j, const RestPerson& p) {
  j = jobject(6);
  j["name"] = p.name;
  j["rank"] = p.rank;
  if (p.watch) j["watch"] = *p.watch;
  putIf(j, "tpl", p.tpl, !p.tpl.empty());
  putIf(j, "on", p.on, !p.on.empty());
  putIf(j, "off", p.off, !p.off.empty());
}
void from_json(const Json& j, RestPerson& p) {
  jread(j, "name", p.name);
  jread(j, "rank", p.rank);
  jread(j, "watch", p.watch);
  jread(j, "tpl", p.tpl);
  jread(j, "on", p.on);
  jread(j, "off", p.off);
}

void to_json(Json& j, const RestTemplate& t) {
  j = jobject(4);
  j["id"] = t.id;
  j["name"] = t.name;
  j["work"] = t.work;
  if (t.builtin) j["builtin"] = true;
}
void from_json(const Json& j, RestTemplate& t) {
  jread(j, "id", t.id);
  jread(j, "name", t.name);
  jread(j, "work", t.work);
  jread(j, "builtin", t.builtin);
}

void to_json(Json& j, const ClockChange& c) {
  j = jobject(4);
  j["min"] = c.min;
  j["at"] = c.at;
  if (c.isAuto) j["auto"] = true;
  j["set"] = c.set;
}
void from_json(const Json& j, ClockChange& c) {
  jread(j, "min", c.min);
  jread(j, "at", c.at);
  jread(j, "auto", c.isAuto);
  jread(j, "set", c.set);
}

void to_json(Json& j, const RestStore& s) {
  j = jobject(8);
  j["rules"] = s.rules;
  j["templates"] = s.templates;
  j["people"] = s.people;
  j["days"] = s.days;
  j["clock"] = s.clock;
  j["remarks"] = s.remarks;
  // A zero version is left out, and reading such a store back leaves ver as it was, which lets
  // normalize treat it as older than 2.
  if (s.ver != 0) j["ver"] = s.ver;
  if (!s.dismissed.empty()) j["dismissed"] = s.dismissed;
}
void from_json(const Json& j, RestStore& s) {
  jread(j, "rules", s.rules);
  jread(j, "templates", s.templates);
  jread(j, "people", s.people);
  jread(j, "days", s.days);
  jread(j, "clock", s.clock);
  jread(j, "remarks", s.remarks);
  jread(j, "ver", s.ver);
  jread(j, "dismissed", s.dismissed);
}

// Compiled on the first call and then shared, as a function-local static.
const Regex& restCodedRe() {
  static const Regex re(kRestCodedPattern, Regex::kAsciiSpace);
  return re;
}

const Regex& restRangeRe() {
  static const Regex re(kRestRangePattern, Regex::kAsciiSpace);
  return re;
}

// Tells a range of hours from a piece of a longer number or a date. In 2025-03-04 the pattern
// matches "2025-03", but the dash and digit that follow rule it out. Both positions are byte
// offsets into s.
bool restRangeStandsAlone(std::string_view s, size_t pos, size_t end) {
  if (pos > 0 && isDigit(s[pos - 1])) return false;
  if (end < s.size() && isDigit(s[end])) return false;
  // A dash and a digit after it continue a date (2025-03-04, 03-04-2025).
  for (std::string_view dash : {"-", "–", "—"}) {
    // The en and em dashes take three bytes in UTF-8, so the step past the dash uses its own size.
    if (s.substr(end).starts_with(dash) && end + dash.size() < s.size() &&
        isDigit(s[end + dash.size()]))
      return false;
  }
  return true;
}

// Gives the slot from 0 to 48 nearest to a time: 07:44 is 464 minutes and (464 + 15) / 30 = 15, or
// 07:30, while 07:45 gives 16, or 08:00. Missing minutes count as zero. 24:00 is accepted as slot
// 48, and 24:01 is refused.
std::optional<int> restSlotOf(std::string_view hour, std::string_view minutes) {
  int h = 0, m = 0;
  if (hour.empty() || hour.size() > 2 || !fixedDigits(hour, 0, hour.size(), h) || h > 24)
    return std::nullopt;
  if (!minutes.empty() &&
      (minutes.size() > 2 || !fixedDigits(minutes, 0, minutes.size(), m) || m > 59))
    return std::nullopt;
  const int total = h * 60 + m;
  if (total > 1440) return std::nullopt;
  return (total + 15) / 30;
}

// Writes the ranges in s over the given cells, leaving the others alone; where ranges overlap, the
// later one wins. A task code holds for the ranges after it until the next code, and the code
// argument serves those before the first. Ranges ahead of a bad one are already written when it
// fails, so the caller must discard the cells on error, as restParseWork does.
Status restApplyRanges(std::string& cells, std::string_view s, char code) {
  std::vector<Match> all = restCodedRe().findAll(s);
  bool anyRange = false, anyCode = false;
  std::vector<Match> used;
  for (Match& m : all) {
    if (m.has(1)) {
      anyCode = true;
      used.push_back(std::move(m));
    } else if (restRangeStandsAlone(s, m.pos(), m.end())) {
      anyRange = true;
      used.push_back(std::move(m));
    }
  }
  // Without a range, blank text or bare separators succeed and change nothing, while a lone task
  // code or any other text is an error.
  if (!anyRange) {
    std::string_view rest = s;
    const auto strip = [](char c) { return c == ',' || c == ';' || c == '/' || c == ' '; };
    while (!rest.empty() && strip(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && strip(rest.back())) rest.remove_suffix(1);
    if (!anyCode && trimSpace(rest).empty()) return {};
    return fail("rest_range", std::string(s));
  }
  char cur = code;
  for (const Match& m : used) {
    if (m.has(1)) {
      // The lookup cannot return nullptr here, because each code the pattern accepts is in
      // restTasks.
      cur = restTaskByCode(m[1])->C;
      continue;
    }
    const auto a = restSlotOf(m[2], m[3]), b = restSlotOf(m[4], m[5]);
    if (!a || !b) return fail("rest_range", std::string(m[0]));
    // A start of 24:00 is the same moment as 00:00, so it is moved to slot 0; an end of 24:00
    // stays 48.
    int start = *a == 48 ? 0 : *a, end = *b;
    // Equal slots mean a range that rounds to nothing, such as 08:00-08:10, where both ends are
    // slot 16. It is passed over and not read as a full circle.
    if (start == end) {
      if (end != 0 || m[0].find("24") == std::string_view::npos) continue;
      end = 48;  // 24:00-00:00, 00:00-24:00: the whole day
    }
    // A range past midnight wraps within the same 48 cells: 20:00-04:00 fills 40 to 47 and then 0
    // to 7 of this date, not of the next. The second test against end stops 22:00-00:00 after cell
    // 47, before it would write cell 0.
    for (int i = start; i != end;) {
      if (i >= 48) {
        if (end == 48) break;
        i = 0;
        if (i == end) break;
      }
      if (size_t(i) >= cells.size()) break;
      cells[i] = cur;
      ++i;
    }
  }
  return {};
}

// Cells outside the ranges stay '0', and ranges without a task code become '1'. "08-12" sets cells
// 16 to 23, and empty text gives a day without work.
Result<std::string> restParseWork(std::string_view s) {
  std::string cells(48, '0');
  if (auto st = restApplyRanges(cells, s, '1'); !st) return std::unexpected(st.error());
  return cells;
}

// Turns runs of cells that satisfy pred back into text: cells 16 to 23 come out as 08:00-12:00.
// Neighbouring cells with different tasks join into one range if pred accepts both. A run that
// reaches the end of the string is closed with 24:00.
std::string restRanges(std::string_view cells, const std::function<bool(char)>& pred) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < cells.size();) {
    if (!pred(cells[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < cells.size() && pred(cells[j])) ++j;
    parts.push_back(slotHM(int(i)) + "-" + slotHM(j >= cells.size() ? 48 : int(j)));
    i = j;
  }
  return joined(parts, ", ");
}

bool isRestDate(std::string_view s) { return parseYMD(s).has_value(); }

// Both ends are included. A bad date, or an end before the start, gives an empty list.
std::vector<std::string> dateSeq(const std::string& from, const std::string& to) {
  std::vector<std::string> out;
  const auto a = parseYMD(from), b = parseYMD(to);
  if (!a || !b || *b < *a) return out;
  for (Time t = *a; t <= *b; t = t.add(std::chrono::hours(24))) out.push_back(formatDate(t));
  return out;
}

// An unreadable date comes back unchanged, so the result is a date only if the input was one.
std::string addDate(const std::string& date, int n) {
  const auto t = parseYMD(date);
  if (!t) return date;
  return formatDate(t->add(std::chrono::hours(24) * n));
}

// The last day is asked for as day 0 of the following month, which relies on Time::fromCivil
// carrying over, for December into month 13 as well. A malformed month gives an empty list.
std::vector<std::string> monthDates(std::string_view month) {
  int y = 0, m = 0;
  if (month.size() != 7 || month[4] != '-' || !fixedDigits(month, 0, 4, y) ||
      !fixedDigits(month, 5, 2, m) || m < 1 || m > 12)
    return {};
  const Time first = Time::fromCivil(y, m, 1), last = Time::fromCivil(y, m + 1, 0);
  return dateSeq(formatDate(first), formatDate(last));
}

// The number of cells RestDay::x needs for these changes: a retard of 60 minutes adds 2, an
// advance adds none.
int restExtraLen(const std::vector<ClockChange>& changes) {
  int n = 0;
  for (const ClockChange& c : changes)
    if (c.min < 0) n += -c.min / 30;
  return n;
}

Status RestStore::setDay(const std::string& crew, const std::string& date, RestDay day) {
  if (!isRestDate(date) || crew.empty()) return fail("bad_request", date);
  if (day.c.size() != 48 || !validCells(day.c)) return fail("bad_request", "cells");
  // Cold days have to be brought in before the new one is written, so that a date is never both
  // held and still to be loaded, which warm counts on.
  if (auto st = warm(date); !st) return st;
  const auto ch = clock.find(date);
  const int extra = ch == clock.end() ? 0 : restExtraLen(ch->second);
  // Repeated cells that do not fit the date's retards are dropped without an error; restExpand
  // then fills them in from the day itself.
  if (day.x.empty() || int(day.x.size()) != extra || !validCells(day.x)) day.x.clear();
  day.n = std::string(trimSpace(firstRunes(day.n, 300)));
  days[crew][date] = std::move(day);
  return {};
}

void RestStore::normalize() {
  // No preset name together with no minimum marks rules that were never set up; rules with either
  // of them are kept and only tidied.
  if (!(rules.min24 > 0) && rules.preset.empty()) rules = restPreset("std");
  rules.normalize();
  // Built-in templates that still carry the version 1 text get the present one. A template whose
  // text was edited no longer matches and keeps the user's wording.
  if (ver < 2) {
    for (RestTemplate& t : templates) {
      const auto old = restOldWork.find(t.id);
      if (!t.builtin || old == restOldWork.end() || trimSpace(t.work) != old->second) continue;
      for (const RestTemplate& b : builtinRestTpl)
        if (b.id == t.id) t.work = b.work;
    }
    ver = 2;
  }
  // Collected first and inserted in one go, so the missing built-ins keep their order ahead of the
  // store's own templates.
  std::vector<RestTemplate> front;
  for (const RestTemplate& b : builtinRestTpl) {
    if (std::none_of(templates.begin(), templates.end(),
                     [&](const RestTemplate& t) { return t.id == b.id; }))
      front.push_back(b);
  }
  templates.insert(templates.begin(), front.begin(), front.end());
}

// Sorts the caller's list by time as well as checking it, so callers that must keep their order
// pass a copy. Sizes must be non-zero multiples of 30 within two hours either way. An advance
// loses the cells from at onwards, a retard repeats the ones just before at, and both must fit in
// the day.
Status restClockOK(std::vector<ClockChange>& changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ClockChange& a, const ClockChange& b) { return a.at < b.at; });
  int prevEnd = -1;
  for (const ClockChange& c : changes) {
    if (c.min == 0 || c.min % 30 != 0 || c.min < -120 || c.min > 120)
      return fail("rest_clock", std::to_string(c.min));
    const int k = c.min / 30;
    const bool ok = k > 0 ? c.at >= 0 && c.at + k <= 48 : c.at + k >= 0 && c.at <= 48;
    if (!ok) return fail("rest_clock", std::to_string(c.at));
    // An advance of 60 at slot 4 ends at slot 6, so another change at 5 is refused and one at 6 is
    // allowed.
    if (c.at < prevEnd) return fail("rest_clock", "overlap");
    prevEnd = k > 0 ? c.at + k : c.at;
  }
  return {};
}

Status RestStore::setClock(const std::string& date, std::vector<ClockChange> changes) {
  if (!isRestDate(date)) return fail("bad_request", date);
  if (auto st = restClockOK(changes); !st) return st;
  if (auto st = warm(date); !st) return st;  // the date's repeated cells may be dropped
  const auto old = clock.find(date);
  // Must be worked out before changes is moved into the map. Adding or removing an advance leaves
  // the retards equal, so everyone's repeated cells survive.
  const bool sameRetards =
      retards(old == clock.end() ? std::vector<ClockChange>{} : old->second) == retards(changes);
  if (changes.empty()) {
    clock.erase(date);
  } else {
    clock[date] = std::move(changes);
  }
  // Recorded repeated cells stay while the half hours they stand for are the same.
  if (sameRetards) return {};
  // The clock is shared by the whole ship, so the repeated cells are cleared for each person with
  // a day on this date.
  for (auto& [crew, table] : days) {
    const auto d = table.find(date);
    if (d != table.end()) d->second.x.clear();
  }
  return {};
}

// Records a change of time zone, given in minutes, as an automatic clock change on the date it is
// by the old time. Going from 120 to 60 at 02:10 gives a retard of 60 at slot (130 + 15) / 30 = 4.
// A shift of zero, over two hours or not in half hours is ignored.
void RestStore::clockFromTZ(int oldTz, int newTz, const Time& t) {
  int d = newTz - oldTz;
  if (d == 0 || d % 30 != 0 || d < -120 || d > 120) return;
  const Time local = t.in(tzLoc(oldTz).offsetMin);
  const std::string date = formatDate(local);
  const Civil cv = local.civil();
  const int slot = (cv.hour * 60 + cv.minute + 15) / 30;
  std::vector<ClockChange> manual;
  std::optional<int> pos;
  if (const auto it = clock.find(date); it != clock.end()) {
    for (const ClockChange& c : it->second) {
      if (!c.isAuto) {
        manual.push_back(c);
        continue;
      }
      // Automatic changes of the same date add up to one, placed where the first of them was. A
      // shift of -60 followed by +60 sums to 0 and leaves no automatic entry, while manual entries
      // are carried over untouched.
      d += c.min;
      if (!pos) pos = c.at;
    }
  }
  std::vector<ClockChange> list = manual;
  if (d != 0 && d >= -120 && d <= 120) {
    const int k = d / 30;
    int at = pos.value_or(slot);
    // Moves a change near midnight so that it fits in the day: an advance of 60 at slot 47 goes to
    // 46, a retard of 60 at slot 1 goes to 2.
    if (k > 0 && at + k > 48) at = 48 - k;
    if (k < 0 && at + k < 0) at = -k;
    list.push_back({.min = d, .at = at, .isAuto = true, .set = t});
    // Checked on a copy because restClockOK sorts. If the automatic change clashes with a manual
    // one, the manual list is stored alone.
    std::vector<ClockChange> check = list;
    if (!restClockOK(check)) list = manual;
  }
  (void)setClock(date, std::move(list));  // checked above; a bad date cannot come from formatDate
}

// Assumes a person went on doing during the repeated time what they did the first time: a retard
// of 60 at slot 6 copies cells 4 and 5. The result follows the order of the changes by time, as x
// does.
std::string restDefaultX(std::string_view c, std::vector<ClockChange> changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ClockChange& a, const ClockChange& b) { return a.at < b.at; });
  std::string out;
  for (const ClockChange& ch : changes) {
    if (ch.min >= 0) continue;
    const int k = -ch.min / 30;
    if (ch.at - k >= 0 && size_t(ch.at) <= c.size()) out.append(c.substr(ch.at - k, k));
  }
  return out;
}

// Lays a day out as it was lived, with three parallel lists for the cell, its clock slot and
// whether it is a repeat. A retard of 60 at slot 4 gives 50 cells with slots 0, 1, 2, 3, 2, 3, 4
// and on; an advance of 60 there gives 46, going from slot 3 to 6. The changes should have passed
// restClockOK.
RestCells restExpand(std::string_view c, std::string x, std::vector<ClockChange> changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ClockChange& a, const ClockChange& b) { return a.at < b.at; });
  // Cells of x that are present are kept, and just the missing tail is taken from the default.
  if (int(x.size()) != restExtraLen(changes)) {
    const std::string def = restDefaultX(c, changes);
    if (def.size() > x.size()) x += def.substr(x.size());
  }
  RestCells out;
  out.v.reserve(c.size() + x.size());
  size_t next = 0, xi = 0;
  const auto repeat = [&](const ClockChange& ch) {
    const int k = -ch.min / 30;
    for (int j = 0; j < k; ++j) {
      out.v.push_back(xi < x.size() ? x[xi] : '0');
      ++xi;
      out.slot.push_back(uint16_t(std::max(0, ch.at - k + j)));
      out.rep.push_back(1);
    }
  };
  for (int i = 0; i < 48;) {
    bool moved = false;
    // Changes due at i are handled before cell i is written, so repeats come between cell at - 1
    // and cell at. After an advance the outer loop starts again, which lets a change at the new
    // position take effect too.
    while (next < changes.size() && changes[next].at <= i) {
      const ClockChange& ch = changes[next++];
      if (ch.min > 0) {
        const int k = ch.min / 30;
        if (i < ch.at + k) {
          i = ch.at + k;
          moved = true;
          break;
        }
      } else {
        repeat(ch);
      }
    }
    if (moved) continue;
    if (size_t(i) < c.size()) {
      out.v.push_back(c[i]);
      out.slot.push_back(uint16_t(i));
      out.rep.push_back(0);
    }
    ++i;
  }
  // The loop above stops before slot 48, so a retard at 24:00 is added here, after the last cell.
  for (; next < changes.size(); ++next)
    if (changes[next].min < 0 && changes[next].at == 48) repeat(changes[next]);
  return out;
}

// Marks the slots an advance removes: 60 minutes at slot 4 marks 4 and 5. A list that restClockOK
// rejects marks nothing.
std::vector<char> restSkipCells(const std::vector<ClockChange>& changes) {
  std::vector<char> lost(48, 0);
  std::vector<ClockChange> check = changes;
  if (!restClockOK(check)) return lost;
  for (const ClockChange& c : check)
    for (int i = c.at; c.min > 0 && i < c.at + c.min / 30 && i < 48; ++i) lost[i] = 1;
  return lost;
}

const RestDay* RestDaysView::find(const std::string& date) const {
  if (draft) {
    // A draft entry without a day means the day is deleted, so the search ends with nullptr and
    // does not fall back to the stored one.
    if (const auto d = draft->find(date); d != draft->end())
      return d->second ? &*d->second : nullptr;
  }
  if (!stored) return nullptr;
  const auto d = stored->find(date);
  return d == stored->end() ? nullptr : &d->second;
}

// The earliest date with a full record, or an empty string. Stored dates that the draft covers are
// skipped, since the draft decides about them. The maps run in date order, so the first match in
// each is enough, and floor stands for days not yet loaded.
std::string RestDaysView::first() const {
  std::string best;
  if (stored) {
    for (const auto& [date, day] : *stored) {
      if (draft && draft->contains(date)) continue;
      if (day.c.size() == 48) {
        best = date;
        break;
      }
    }
  }
  if (draft) {
    for (const auto& [date, day] : *draft) {
      if (!day || day->c.size() != 48) continue;
      if (best.empty() || date < best) best = date;
      break;
    }
  }
  // A draft over the earliest day left in the file has been counted above.
  if (!floor.empty() && (best.empty() || floor < best) &&
      !(draft && draft->contains(std::string(floor))))
    best = std::string(floor);
  return best;
}

// In an overlay, a person's own table hides the base's table as a whole, not date by date. Days
// still in the cold part are not seen here.
const RestDays* RestStore::daysOf(const std::string& crew) const {
  if (const auto d = days.find(crew); d != days.end()) return &d->second;
  return base_ ? base_->daysOf(crew) : nullptr;
}

// An overlay does not copy coldFirst, so it asks its base. The view points into that map and is
// good only while the entry stays.
std::string_view RestStore::floorOf(const std::string& crew) const {
  if (base_) return base_->floorOf(crew);
  const auto f = coldFirst.find(crew);
  return f == coldFirst.end() ? std::string_view() : std::string_view(f->second);
}

// Moves the cold days from this date onwards into days for good. If reading fails, nothing has
// been changed; drop comes after the merge so that no day is lost in between.
Status RestStore::warm(const std::string& from) {
  if (!isRestDate(from) || !cold.reaches(from)) return {};
  auto got = cold.read<RestDay>(from);
  if (!got) return std::unexpected(got.error());
  for (auto& [crew, table] : *got) days[crew].merge(table);  // none of these dates is held
  cold.drop(from);
  // Forgets first dates that have just been loaded, and people with nothing left in the cold part.
  std::erase_if(coldFirst,
                [this, &from](const auto& f) { return f.second >= from || !cold.group(f.first); });
  return {};
}

bool RestStore::hasDays(const std::string& crew) const {
  const auto d = days.find(crew);
  return (d != days.end() && !d->second.empty()) || cold.group(crew);
}

Status RestReach::reachMonth(RestStore& s, const std::vector<std::string>& dates) {
  if (dates.empty()) return {};
  return reach(s, addDate(dates.front(), -kRestReachDays), addDate(dates.back(), kRestReachDays));
}

// Lends cold days to the store for as long as this object lives, leaving them in the cold part.
// The store must outlive the object, and one object should serve one store, because the destructor
// knows just the last.
Status RestReach::reach(RestStore& s, const std::string& from, const std::string& to) {
  if (!isRestDate(from) || !s.cold.reaches(from)) return {};
  auto got = s.cold.read<RestDay>(from, to);
  if (!got) return std::unexpected(got.error());
  s_ = &s;
  for (auto& [crew, table] : *got) {
    std::vector<std::string> dates;
    dates.reserve(table.size());
    RestDays& held = s.days[crew];
    // Only dates that were really added are noted, so the destructor cannot remove a day the store
    // already held.
    for (auto& [date, day] : table)
      if (held.emplace(date, std::move(day)).second) dates.push_back(date);
    lent_.emplace_back(crew, std::move(dates));
  }
  return {};
}

RestReach::~RestReach() {
  if (!s_) return;
  for (const auto& [crew, dates] : lent_) {
    const auto t = s_->days.find(crew);
    if (t == s_->days.end()) continue;
    // A date that warm has taken over in the meantime is no longer cold, and the copy in days is
    // then the only one, so it stays.
    for (const std::string& d : dates)
      if (s_->cold.reaches(d)) t->second.erase(d);
    if (t->second.empty()) s_->days.erase(t);
  }
}

restTL RestStore::timeline(const std::string& crew, const std::string& from,
                           const std::string& to) const {
  return timelineOf(view(crew), from, to);
}

// Joins the days into one row of cells so that they can be read across midnight. For each cell, di
// gives the index of its date and slot its clock time; st gives where each date begins. Dates
// without a record are filled with 'u', not '0', so they do not pass for rest.
restTL RestStore::timelineOf(const RestDaysView& days, const std::string& from,
                             const std::string& to) const {
  restTL tl;
  const std::vector<std::string> seq = dateSeq(from, to);
  tl.dates.reserve(seq.size());
  tl.v.reserve(seq.size() * 48 + 16);
  tl.slot.reserve(seq.size() * 48 + 16);
  tl.rep.reserve(seq.size() * 48 + 16);
  tl.di.reserve(seq.size() * 48 + 16);
  for (size_t k = 0; k < seq.size(); ++k) {
    const std::string& date = seq[k];
    tl.dates.push_back(date);
    tl.st.push_back(int(tl.v.size()));
    const RestDay* day = days.find(date);
    const bool has = day && day->c.size() == 48;
    tl.has.push_back(has);
    std::vector<ClockChange> changes;
    if (const auto c = clock.find(date); c != clock.end()) {
      changes = c->second;
      // A rejected list is dropped here, as elsewhere, and the day keeps its plain 48 cells.
      if (!restClockOK(changes)) changes.clear();
    }
    if (changes.empty()) {  // most dates: the day as it is
      tl.v.append(has ? std::string_view(day->c) : kUnrecorded);
      for (int i = 0; i < 48; ++i) tl.slot.push_back(uint16_t(i));
      tl.rep.insert(tl.rep.end(), 48, 0);
      tl.di.insert(tl.di.end(), 48, int(k));
      continue;
    }
    // Even an unrecorded date gets its true length, for example 46 cells with an advance of 60, so
    // later cells keep their distance in time.
    RestCells cells =
        has ? restExpand(day->c, day->x, changes)
            : restExpand(kUnrecorded, std::string(restExtraLen(changes), 'u'), changes);
    tl.v += cells.v;
    tl.slot.insert(tl.slot.end(), cells.slot.begin(), cells.slot.end());
    tl.rep.insert(tl.rep.end(), cells.rep.begin(), cells.rep.end());
    tl.di.insert(tl.di.end(), cells.v.size(), int(k));
  }
  // One closing entry, so that date k spans st[k] to st[k + 1]. Two plain days give 0, 48, 96; a
  // retard of 60 on the first gives 0, 50, 98.
  if (!tl.dates.empty()) tl.st.push_back(int(tl.v.size()));
  return tl;
}

// An index at or past the end names the end of the last date, which suits the open end of a span.
// The star tells the second 02:00 of a retarded night from the first.
std::string restTL::label(size_t i) const {
  if (i >= v.size()) return dates.empty() ? "" : dates.back() + " 24:00";
  return dates[di[i]] + " " + slotHM(slot[i]) + (rep[i] ? "*" : "");
}

// A copy for trying out edits without touching this store. It refers back to the store for
// everyone else's days, so the store must outlive it.
RestStore RestStore::overlay(const std::string& crew, const RestDraft& draft) const {
  RestStore out;
  out.rules = rules;
  out.templates = templates;
  out.people = people;
  out.clock = clock;
  out.remarks = remarks;
  out.ver = ver;
  out.dismissed = dismissed;
  // An overlay of an overlay points straight to the real store, so the lookups never go through
  // more than one base.
  out.base_ = base_ ? base_ : this;
  if (base_) out.days = days;  // an overlay holds only the tables laid over its store
  RestDays table;
  // Starts from the person's whole current table, because the new one hides it completely; with
  // the draft alone, all other days would vanish.
  if (const RestDays* mine = daysOf(crew)) table = *mine;
  for (const auto& [date, day] : draft) {
    if (day) {
      table[date] = *day;
    } else {
      table.erase(date);
    }
  }
  out.days[crew] = std::move(table);
  return out;
}

}  // namespace brinmar

namespace brinmar {
namespace {

// Checks the shape only: a month 13 passes here, and monthDates then gives an empty list.
const Regex& restMonthRe() {
  static const Regex re("^\\d{4}-\\d{2}$", Regex::kDollarEndOnly);
  return re;
}

std::string crewName(const CrewMember& m) {
  return std::string(trimSpace(m.given + " " + m.family));
}

// The status of each date with a day or listed as missing: nc/exc/ok up to today, fnc/plan
// after it, miss.
std::map<std::string, std::string> dayStatus(const std::vector<std::string>& dates,
                                             const RestDaysView& days, const restEval& ev,
                                             const std::string& today) {
  std::map<std::string, std::pair<bool, bool>> by;  // date → (unexcused, excused)
  for (const RestIssue& is : ev.Issues) {
    auto& f = by[is.date];
    (is.exc.empty() ? f.first : f.second) = true;
  }
  std::map<std::string, std::string> out;
  for (const std::string& d : dates) {
    // A date without a day gets a status only if the evaluation lists it as missing; otherwise it
    // has no entry at all.
    if (!days.find(d)) {
      if (std::find(ev.Missing.begin(), ev.Missing.end(), d) != ev.Missing.end()) out[d] = "miss";
      continue;
    }
    const auto f = by.find(d);
    const bool nc = f != by.end() && f->second.first, exc = f != by.end() && f->second.second;
    // Dates in this form compare as text in calendar order. An unexcused issue outranks an excused
    // one, and after today an excused one shows simply as plan.
    if (d > today) {
      out[d] = nc ? "fnc" : "plan";
    } else {
      out[d] = nc ? "nc" : exc ? "exc" : "ok";
    }
  }
  return out;
}

}  // namespace

void to_json(Json& j, const restPersonRef& p) {
  j = jobject(6);
  j["id"] = p.id;
  j["name"] = p.name;
  j["family"] = p.family;
  j["given"] = p.given;
  j["rank"] = p.rank;
  j["inCrew"] = p.inCrew;
}

// Lists the present crew first, then people no longer in it who have days in the month. It looks
// at the held days only, so a month in the cold part must be reached beforehand for the latter to
// appear.
std::vector<restPersonRef> restPeopleList(App& a, const std::string& month) {
  const RestStore& rest = restOf(a);
  std::vector<restPersonRef> out;
  std::map<std::string, int> seen;  // rest rank key → members so far
  std::set<std::string_view> ids;
  for (const CrewMember& m : crewOf(a).crew) {
    // The last value counts people who share a rank key, from 0 in crew order; restNth counts the
    // same way.
    out.push_back({m.id, crewName(m), m.family, m.given, m.rank, true,
                   seen[restRankKey(m.rank)]++});
    ids.insert(m.id);
  }
  for (const auto& [id, table] : rest.days) {
    if (ids.contains(id)) continue;
    // A month sorts just before its own dates, so lower_bound lands on the first day in it or on a
    // later month, which the prefix test then rejects.
    const auto d = table.lower_bound(month);
    if (d == table.end() || !d->first.starts_with(month) || month.empty()) continue;
    const auto p = rest.people.find(id);
    out.push_back({id, p == rest.people.end() ? "" : p->second.name, "", "",
                   p == rest.people.end() ? "" : p->second.rank, false, 0});
  }
  return out;
}

// Builds the month's answer for one person, or, when edited is given, just the check of those
// edits, with nothing stored. A month of the wrong shape becomes the current one.
Result<Json> restMonthOut(App& a, const std::string& crew, const std::string& month,
                          const RestDraft* edited, bool fix) {
  const RestStore& rest = restOf(a);
  const std::string today = shipToday(a);
  const std::string m = restMonthRe().full(month) ? month : today.substr(0, 7);
  const std::vector<std::string> dates = monthDates(m);
  const std::vector<restPersonRef> people = restPeopleList(a, m);
  const auto common = [&](Json& j) {
    j["rules"] = rest.rules;
    j["ruleName"] = restRuleName(rest.rules);
    j["templates"] = rest.templates;
    Json presets = jobject(2);
    presets["std"] = restPreset("std");
    presets["exc"] = restPreset("exc");
    j["presets"] = std::move(presets);
  };

  const restPersonRef* row = nullptr;
  for (const restPersonRef& p : people)
    if (p.id == crew) row = &p;
  if (people.empty() && !edited) {
    Json j = jobject(10);
    j["month"] = m;
    j["dates"] = dates;
    j["today"] = today;
    j["crew"] = "";
    j["people"] = Json::array();
    j["empty"] = true;
    common(j);
    return j;
  }
  // An empty crew picks the first person listed, while an id that is not in the list is an error.
  if (!row) {
    if (!crew.empty() || people.empty()) return fail("bad_request", "crew");
    row = &people.front();
  }
  const std::string& id = row->id;

  std::optional<RestStore> what;
  if (edited) {
    // Checked here because overlay takes the draft as it is.
    for (const auto& [date, day] : *edited) {
      if (!isRestDate(date)) return fail("bad_request", date);
      if (day && (day->c.size() != 48 || !validCells(day->c))) return fail("bad_request", date);
    }
    what = rest.overlay(id, *edited);
  }
  // The optional owns the overlay, so it has to live as long as this reference is used.
  const RestStore& store = what ? *what : rest;
  if (dates.empty()) return fail("bad_request", "month");

  const restEval ev = store.restEvaluate(id, dates.front(), dates.back(), today);
  const std::map<std::string, std::string> status = dayStatus(dates, store.view(id), ev, today);
  std::map<std::string, RestFix> fixes;
  if (fix) {
    for (const std::string& d : dates) {
      // Suggestions stop at twelve dates, counted from the start of the month, which bounds the
      // work for a badly filled one.
      if (fixes.size() >= 12) break;
      const auto s = status.find(d);
      if (s == status.end() || (s->second != "nc" && s->second != "fnc")) continue;
      if (auto f = store.restFix(id, d, today)) fixes.emplace(d, std::move(*f));
    }
  }
  Json check = jobject(8);
  check["issues"] = ev.Issues.empty() ? Json::array() : Json(ev.Issues);
  check["rest"] = ev.Rest.empty() ? Json::object() : Json(ev.Rest);
  check["rest7"] = ev.Rest7.empty() ? Json::object() : Json(ev.Rest7);
  check["len"] = ev.Len.empty() ? Json::object() : Json(ev.Len);
  check["bad"] = ev.Bad.empty() ? Json::object() : Json(ev.Bad);
  check["status"] = status.empty() ? Json::object() : Json(status);
  check["fixes"] = fixes.empty() ? Json::object() : Json(fixes);
  check["missing"] = ev.Missing.empty() ? Json::array() : Json(ev.Missing);
  if (edited) return check;

  Json days = Json::object();
  if (const RestDays* mine = rest.daysOf(id)) {
    // Seven days before the month go along as well, so the reader has the run-up to its first
    // dates.
    const std::string from = addDate(dates.front(), -7);
    for (auto d = mine->lower_bound(from); d != mine->end() && d->first <= dates.back(); ++d)
      days[d->first] = d->second;
  }
  Json clock = Json::object();
  // Starts one day early, so a clock change on the eve of the month is included.
  std::vector<std::string> clockDates{addDate(dates.front(), -1)};
  clockDates.insert(clockDates.end(), dates.begin(), dates.end());
  for (const std::string& d : clockDates)
    if (const auto c = rest.clock.find(d); c != rest.clock.end() && !c->second.empty())
      clock[d] = c->second;
  Json port = Json::object();
  for (const auto& [d, marks] : restPortMask(a, dates)) port[d] = true;
  const std::vector<RestProposal> props = restProposals(a, id, row->rank, row->nth, dates);

  const auto own = rest.people.find(id);
  const RestPerson* pe = own == rest.people.end() ? nullptr : &own->second;
  Json person = Json(*row);
  person["watch"] = pe && pe->watch ? *pe->watch : watchDefault(row->rank);
  person["on"] = pe ? pe->on : "";
  person["off"] = pe ? pe->off : "";
  // Three views of the same choice: the template in effect, the person's own if set, and the one
  // that follows from rank and place.
  person["tpl"] = rest.templateForN(id, row->rank, row->nth);
  person["tplOwn"] = pe ? pe->tpl : "";
  person["tplRank"] = rankTemplate(row->rank, row->nth);

  Json j = jobject(16);
  j["month"] = m;
  j["dates"] = dates;
  j["today"] = today;
  j["crew"] = id;
  j["person"] = std::move(person);
  j["people"] = people;
  j["days"] = std::move(days);
  j["clock"] = std::move(clock);
  j["port"] = std::move(port);
  j["proposals"] = props.empty() ? Json::array() : Json(props);
  j["check"] = std::move(check);
  common(j);
  j["tz"] = a.profile.tz;
  return j;
}

// Gathers the month for everyone restPeopleList names. Unlike restMonthOut, a bad month gives an
// empty list and does not fall back to the current one.
std::vector<restPersonMonth> restPeople(App& a, const std::string& month) {
  std::vector<restPersonMonth> out;
  const std::vector<std::string> dates = monthDates(month);
  if (dates.empty()) return out;
  const std::string today = shipToday(a);
  const RestStore& rest = restOf(a);
  for (const restPersonRef& r : restPeopleList(a, month)) {
    restPersonMonth pm{.ID = r.id,
                       .Name = r.name,
                       .Family = r.family,
                       .Given = r.given,
                       .Rank = r.rank,
                       .Watch = watchDefault(r.rank),
                       .InCrew = r.inCrew};
    if (const auto p = rest.people.find(r.id); p != rest.people.end()) {
      // A watch set for the person replaces the default of the rank filled in above.
      if (p->second.watch) pm.Watch = *p->second.watch;
      pm.On = p->second.on;
      pm.Off = p->second.off;
    }
    if (const RestDays* mine = rest.daysOf(r.id))
      for (auto d = mine->lower_bound(dates.front()); d != mine->end() && d->first <= dates.back();
           ++d)
        pm.Days.insert(*d);
    pm.Ev = rest.restEvaluate(r.id, dates.front(), dates.back(), today);
    out.push_back(std::move(pm));
  }
  return out;
}

// Someone who has left the crew is still known through a saved entry or through days, held or
// cold.
bool knownCrew(App& a, const std::string& id) {
  if (id.empty()) return false;
  if (std::any_of(crewOf(a).crew.begin(), crewOf(a).crew.end(),
                  [&](const CrewMember& m) { return m.id == id; }))
    return true;
  const RestStore& rest = restOf(a);
  return rest.people.contains(id) || rest.hasDays(id);
}

// Copies names and ranks from the crew list into the store, so restPeopleList can still name
// people after they leave it. Someone without an entry gets one only if they have days.
void snapPeople(App& a) {
  RestStore& rest = restOf(a);
  for (const CrewMember& m : crewOf(a).crew) {
    auto p = rest.people.find(m.id);
    if (p == rest.people.end()) {
      if (!rest.hasDays(m.id)) continue;
      p = rest.people.emplace(m.id, RestPerson{}).first;
    }
    p->second.name = crewName(m);
    p->second.rank = m.rank;
  }
}

std::map<std::string, int> restNth(App& a) {
  std::map<std::string, int> out, seen;
  for (const CrewMember& m : crewOf(a).crew) out[m.id] = seen[restRankKey(m.rank)]++;
  return out;
}

// Looks at the latest departure report. One dated in the future does not count, nor does one
// exactly span old.
bool departedWithin(App& a, Micros span) {
  const Report* r = latestOf(reportsOf(a).reports, {"departure"});
  if (!r) return false;
  const Micros d = now().sub(r->when);
  return d >= Micros::zero() && d < span;
}

}  // namespace brinmar
