/*
 * Keeps the register of safety equipment: items with their periodic tasks, and the logs of weekly
 * and monthly inspections. Saving goes through putItem and addLog, which clean the input and turn
 * dates into ISO form; reading goes through itemsOut and inspState, which work out next dates and
 * levels for a given day and store nothing. ISO dates are compared as plain strings throughout, so
 * a date in another form would break the sorting and the choice of the latest log. lsaRank sets
 * the order of urgency used both within an item and between items.
 */
#include "safety/lsa.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/clock.h"
#include "crew/crew.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/report.h"
#include "safety/rest.h"

namespace brinmar {
namespace {

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }
// Cut to n code points first, then trimmed.
std::string cutTrim(std::string_view s, size_t n) { return trimmed(firstRunes(s, n)); }

// `last` resolves to the month's final day with leap years counted: 29 for February 2024, 28 for
// 2025. `m` must be 1..12.
int daysInMonth(int y, int m) {
  using namespace std::chrono;
  return int(unsigned((year{y} / month{unsigned(m)} / last).day()));
}

// A strict ISO date (as parseYMD reads it) as its calendar fields, without building an instant:
// the register reads several dates per task.
std::optional<std::chrono::year_month_day> isoDate(std::string_view s) {
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !fixedDigits(s, 0, 4, y) ||
      !fixedDigits(s, 5, 2, m) || !fixedDigits(s, 8, 2, d) || y < 1)
    return std::nullopt;
  const std::chrono::year_month_day v{std::chrono::year{y}, std::chrono::month{unsigned(m)},
                                      std::chrono::day{unsigned(d)}};
  // Digits in the right places are not yet a date: 2025-02-30 gets this far and is refused here.
  if (!v.ok()) return std::nullopt;
  return v;
}

// A stored date as it stands when it is already ISO, else normDate's reading.
std::string normISO(const std::string& s) { return isoDate(s) ? s : normDate(s); }

}  // namespace

// `key`, `last`, `due` and `ref` are missing from the JSON when empty, so a reader cannot count on
// them; the other members are there even when blank.
void to_json(Json& j, const LSATask& t) {
  j = jobject(7);
  j["id"] = t.id;
  putIf(j, "key", t.key, !t.key.empty());
  j["name"] = t.name;
  j["months"] = t.months;
  putIf(j, "last", t.last, !t.last.empty());
  putIf(j, "due", t.due, !t.due.empty());
  putIf(j, "ref", t.ref, !t.ref.empty());
}
void from_json(const Json& j, LSATask& t) {
  jread(j, "id", t.id);
  jread(j, "key", t.key);
  jread(j, "name", t.name);
  jread(j, "months", t.months);
  jread(j, "last", t.last);
  jread(j, "due", t.due);
  jread(j, "ref", t.ref);
}

void to_json(Json& j, const LSAItem& i) {
  j = jobject(11);
  j["id"] = i.id;
  j["type"] = i.type;
  j["cat"] = i.cat;
  j["name"] = i.name;
  j["location"] = i.location;
  j["serial"] = i.serial;
  putIf(j, "qty", i.qty, i.qty != 0);
  j["status"] = i.status;
  putIf(j, "notes", i.notes, !i.notes.empty());
  j["tasks"] = i.tasks;
  j["updated"] = i.updated;
}
void from_json(const Json& j, LSAItem& i) {
  jread(j, "id", i.id);
  jread(j, "type", i.type);
  jread(j, "cat", i.cat);
  jread(j, "name", i.name);
  jread(j, "location", i.location);
  jread(j, "serial", i.serial);
  jread(j, "qty", i.qty);
  jread(j, "status", i.status);
  jread(j, "notes", i.notes);
  jread(j, "tasks", i.tasks);
  jread(j, "updated", i.updated);
}

void to_json(Json& j, const LSACheck& c) {
  j = jobject(4);
  j["id"] = c.id;
  j["text"] = c.text;
  putIf(j, "ru", c.ru, !c.ru.empty());
  putIf(j, "ref", c.ref, !c.ref.empty());
}
void from_json(const Json& j, LSACheck& c) {
  jread(j, "id", c.id);
  jread(j, "text", c.text);
  jread(j, "ru", c.ru);
  jread(j, "ref", c.ref);
}

void to_json(Json& j, const LSALog& l) {
  j = jobject(8);
  j["id"] = l.id;
  j["kind"] = l.kind;
  j["date"] = l.date;
  j["by"] = l.by;
  j["res"] = l.res;
  putIf(j, "notes", l.notes, !l.notes.empty());
  putIf(j, "remarks", l.remarks, !l.remarks.empty());
  j["created"] = l.created;
}
void from_json(const Json& j, LSALog& l) {
  jread(j, "id", l.id);
  jread(j, "kind", l.kind);
  jread(j, "date", l.date);
  jread(j, "by", l.by);
  jread(j, "res", l.res);
  jread(j, "notes", l.notes);
  jread(j, "remarks", l.remarks);
  jread(j, "created", l.created);
}

void to_json(Json& j, const LSAStore& s) {
  j = jobject(5);
  j["items"] = s.items;
  j["weekly"] = s.weekly;
  j["monthly"] = s.monthly;
  j["logs"] = s.logs;
  j["dueSoon"] = s.dueSoon;
}
void from_json(const Json& j, LSAStore& s) {
  jread(j, "items", s.items);
  // An absent or null checklist keeps the one held (the built-in lines of a new store).
  for (auto [key, list] : {std::pair{"weekly", &s.weekly}, std::pair{"monthly", &s.monthly}}) {
    // An empty array is not null and does replace the list, so a checklist the user has emptied
    // stays empty.
    const Json* v = jfind(j, key);
    if (v && !v->is_null()) v->get_to(*list);
  }
  jread(j, "logs", s.logs);
  jread(j, "dueSoon", s.dueSoon);
}

// Assigning the task replaces the whole of `j`, so the computed members have to be added after it.
void to_json(Json& j, const LSATaskOut& t) {
  j = t.task;
  j["next"] = t.next;
  j["days"] = t.days;
  j["level"] = t.level;
}

// The item writes its own `tasks` first, a list itemsOut has emptied; the next line overwrites it
// with the computed tasks. The order of the two must stay.
void to_json(Json& j, const LSAItemOut& i) {
  j = i.item;
  j["tasks"] = i.tasks;
  j["level"] = i.level;
  j["next"] = i.next;
  j["days"] = i.days;
}

// The lower the rank, the more urgent. An unknown level ranks with "overdue", so it shows at the
// top instead of sinking out of sight.
int lsaRank(std::string_view level) {
  static const std::map<std::string_view, int> rank = {{"overdue", 0}, {"defect", 1}, {"due", 2},
                                                       {"ashore", 3},  {"nodate", 4}, {"ok", 5}};
  const auto it = rank.find(level);
  return it == rank.end() ? 0 : it->second;
}

// Builds the item without storing it. A key without a template gives an item with just id and
// type. Template tasks start without dates, so they stay at "nodate" until a last or due date is
// entered.
LSAItem newLSAItem(std::string_view key) {
  LSAItem it{.id = newID(), .type = std::string(key)};
  const auto tpl = std::find_if(lsaTemplates.begin(), lsaTemplates.end(),
                                [key](const lsaTpl& t) { return t.key == key; });
  if (tpl == lsaTemplates.end()) return it;
  it.cat = tpl->cat;
  it.name = tpl->name;
  for (const lsaTplTask& t : tpl->tasks)
    it.tasks.push_back({.id = newID(),
                        .key = std::string(t.key),
                        .name = std::string(t.name),
                        .months = t.months,
                        .ref = std::string(t.ref)});
  return it;
}

std::string addMonthsClamp(const std::string& date, int n) {
  const auto v = isoDate(date);
  if (!v) return "";
  // Months are counted from zero so that the year carries by itself: 2025-01-31 plus 1 is 2025 *
  // 12 + 0 + 1 = 24301, which is year 2025, month 2, and day 31 is cut to 28. The cut day is not
  // regained: one more month from there gives 2025-03-28.
  const int m0 = int(v->year()) * 12 + int(unsigned(v->month())) - 1 + n;
  // Division truncates towards zero, so a negative count needs the shift by 11 to round down and
  // keep the month within 1..12.
  const int y = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12, m = m0 - y * 12 + 1;
  if (y < 1 || y > 9999) return "";
  return fmt::format("{:04}-{:02}-{:02}", y, m,
                     std::min(int(unsigned(v->day())), daysInMonth(y, m)));
}

// Positive when `b` is the later date. A date that cannot be read also gives 0, the same as
// "today", so callers test for an empty date first.
int daysBetween(const std::string& a, const std::string& b) {
  const auto va = isoDate(a), vb = isoDate(b);
  if (!va || !vb) return 0;
  return int((std::chrono::sys_days(*vb) - std::chrono::sys_days(*va)).count());
}

// A due date set by hand wins over the interval. If it cannot be read, the date falls back to last
// plus months: 2025-01-31 with 3 months gives 2025-04-30. Empty when there is neither a readable
// due date nor a last date with an interval above 0.
std::string LSATask::next() const {
  if (!due.empty()) {
    if (std::string d = normISO(due); !d.empty()) return d;
  }
  if (!last.empty() && months > 0) return addMonthsClamp(normISO(last), months);
  return "";
}

std::string dueLevel(const std::string& today, const std::string& next, int months, int soon) {
  if (next.empty()) return "nodate";
  const int d = daysBetween(today, next);
  if (d < 0) return "overdue";
  // The warning window is a sixth of the interval, 5 days a month, at least 7 days and at most
  // `soon`. With `soon` at 30, one month gives 5, raised to 7; three months give 15; twelve give
  // 60, cut to 30. The cap is applied last, so a `soon` below 7 beats the minimum. A task without
  // an interval uses `soon` itself.
  int w = months > 0 ? months * 30 / 6 : soon;
  w = std::min(std::max(w, 7), soon);
  return d > w ? "ok" : "due";
}

void LSAStore::normalize() {
  if (dueSoon < 1 || dueSoon > 180) dueSoon = 30;
}

std::vector<LSAItemOut> LSAStore::itemsOut(const std::string& today) const {
  std::vector<LSAItemOut> out;
  out.reserve(items.size());
  for (const LSAItem& it : items) {
    LSAItemOut o{.item = it};
    // The tasks go out through `o.tasks` with their computed dates; left here they would be
    // carried twice.
    o.item.tasks.clear();
    o.tasks.reserve(it.tasks.size());
    for (const LSATask& t : it.tasks) {
      LSATaskOut to{.task = t, .next = t.next()};
      to.level = dueLevel(today, to.next, t.months, dueSoon);
      to.days = to.next.empty() ? 0 : daysBetween(today, to.next);
      // Level and next date are picked separately and can come from different tasks. With dueSoon
      // 30, a three-month task 20 days off is "ok" and sets the date, while a yearly one 25 days
      // off is "due" and sets the level.
      if (lsaRank(to.level) < lsaRank(o.level)) o.level = to.level;
      if (!to.next.empty() && (o.next.empty() || to.next < o.next)) {
        o.next = to.next;
        o.days = to.days;
      }
      o.tasks.push_back(std::move(to));
    }
    // The status can only make the level more urgent: a defect outranks "due" but not "overdue",
    // and an item ashore with a task due still shows "due".
    if (it.status == "defect" && lsaRank("defect") < lsaRank(o.level)) o.level = "defect";
    if (it.status == "ashore" && lsaRank("ashore") < lsaRank(o.level)) o.level = "ashore";
    out.push_back(std::move(o));
  }
  // Sorted through indexes: an output item is too big to move around n log n times.
  std::vector<std::pair<int, size_t>> order;
  order.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) order.emplace_back(lsaRank(out[i].level), i);
  std::stable_sort(order.begin(), order.end(), [&out](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    const LSAItemOut &a = out[x.second], &b = out[y.second];
    // Equal dates, two empty ones included, are settled by name. Past this test at most one date
    // is empty, and the dated item goes first.
    if (a.next == b.next) return a.item.name < b.item.name;
    if (!a.next.empty() && !b.next.empty()) return a.next < b.next;
    return !a.next.empty();
  });
  std::vector<LSAItemOut> sorted;
  sorted.reserve(out.size());
  for (const auto& [rank, i] : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

// Logs of one date are told apart by `created`, the later winning. The pointer leads into `logs`,
// so it must not be kept across addLog, which appends and sorts. Null when the kind has no log.
const LSALog* LSAStore::lastLog(std::string_view kind) const {
  const LSALog* best = nullptr;
  for (const LSALog& l : logs) {
    if (l.kind != kind) continue;
    if (!best || l.date > best->date || (l.date == best->date && l.created > best->created))
      best = &l;
  }
  return best;
}

InspState LSAStore::inspState(const std::string& kind, const std::string& today) const {
  InspState st{.kind = kind};
  const LSALog* l = lastLog(kind);
  if (!l) return st;
  st.last = l->date;
  st.by = l->by;
  st.defects = int(std::count_if(l->res.begin(), l->res.end(),
                                 [](const auto& r) { return r.second == "defect"; }));
  // A weekly round is next due 7 days on, a monthly one on the same day of the next month:
  // 2025-01-31 leads to 2025-02-28.
  st.next = kind == "weekly" ? addDate(st.last, 7) : addMonthsClamp(st.last, 1);
  st.days = daysBetween(today, st.next);
  // A weekly round held on 2025-03-03 is next on 03-10: "ok" up to 03-08, "due" on 03-09 and
  // 03-10, "overdue" from 03-11. A monthly one turns "due" three days ahead.
  if (st.days < 0) {
    st.level = "overdue";
  } else if (st.days <= 1 || (kind == "monthly" && st.days <= 3)) {
    st.level = "due";
  } else {
    st.level = "ok";
  }
  return st;
}

Status LSAStore::addLog(LSALog log) {
  // Normalised before the check, so the date that is stored is the ISO text the sort below and
  // lastLog compare.
  log.date = normDate(log.date);
  if (!parseYMD(log.date) || (log.kind != "weekly" && log.kind != "monthly"))
    return fail("bad_request", "log");
  log.by = cutTrim(log.by, 120);
  log.remarks = cutTrim(log.remarks, 2000);
  // erase hands back the following element, so the iterator moves on by itself when a blank note
  // is dropped.
  for (auto it = log.notes.begin(); it != log.notes.end();) {
    it->second = cutTrim(it->second, 300);
    it = it->second.empty() ? log.notes.erase(it) : std::next(it);
  }
  // An id that matches no log is not kept: the log is added under a new one.
  const auto stored =
      log.id.empty()
          ? logs.end()
          : std::find_if(logs.begin(), logs.end(), [&](const LSALog& l) { return l.id == log.id; });
  if (stored != logs.end()) {
    // Taken over before the old log is overwritten, so an edit does not change which of two logs
    // of one day counts as the latest.
    log.created = stored->created;
    *stored = std::move(log);
  } else {
    log.id = newID();
    log.created = now();
    logs.push_back(std::move(log));
  }
  // Needed after an edit too, since its date may have changed. Logs of the same date keep their
  // order, so a new one lands behind the others of its day.
  std::stable_sort(logs.begin(), logs.end(),
                   [](const LSALog& a, const LSALog& b) { return a.date > b.date; });
  return {};
}

LSAItem LSAStore::putItem(LSAItem item) {
  for (std::string* s : {&item.type, &item.name, &item.location, &item.serial, &item.notes})
    *s = trimmed(*s);
  if (item.cat != "lsa" && item.cat != "ffe" && item.cat != "med") item.cat = "lsa";
  if (item.status != "defect" && item.status != "ashore") item.status = "ok";
  item.qty = std::max(item.qty, 0);
  std::vector<LSATask> tasks;
  for (LSATask& t : item.tasks) {
    t.name = trimmed(t.name);
    // A task without a name is dropped, so blanking the name is enough to remove a task.
    if (t.name.empty()) continue;
    if (t.id.empty()) t.id = newID();
    // 0 means no interval: such a task has a next date only through `due`.
    t.months = std::max(t.months, 0);
    t.last = normDate(t.last);
    t.due = normDate(t.due);
    t.ref = trimmed(t.ref);
    tasks.push_back(std::move(t));
  }
  item.tasks = std::move(tasks);
  item.updated = now();
  // An id that is not found falls through to the append and is kept, which lets an item from
  // newLSAItem, already carrying its id, be stored. Only an empty id gets a new one.
  if (!item.id.empty()) {
    for (LSAItem& s : items) {
      if (s.id != item.id) continue;
      s = item;
      return s;
    }
  } else {
    item.id = newID();
  }
  items.push_back(item);
  return items.back();
}

}  // namespace brinmar
