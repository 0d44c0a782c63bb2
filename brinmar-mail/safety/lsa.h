#pragma once
// The register of life-saving and fire-fighting appliances and medical-locker items (lsa.json):
// items with periodic service tasks, the weekly and monthly crew inspections with their
// checklists and logs, and the due levels worked out for a ship's day. No locks of its own:
// every call runs under App::mu; nothing here writes a file.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// One periodic service task of an item.
struct LSATask {
  std::string id;
  std::string key;   // the template task it was made from
  std::string name;  // never empty in a stored task
  int months = 0;    // service interval; 0: none
  std::string last;  // ISO date last done, or a text normDate could not read
  std::string due;   // an explicit due or expiry date; wins over last + months
  std::string ref;

  // The next due date: the explicit due (normalised, date or not), else last + months; empty
  // without either.
  std::string next() const;
};
void to_json(Json& j, const LSATask& t);
void from_json(const Json& j, LSATask& t);

struct LSAItem {
  std::string id;
  std::string type;         // template key, or any text for a free item
  std::string cat = "lsa";  // "lsa", "ffe", "med"
  std::string name;
  std::string location;
  std::string serial;
  int qty = 0;                // left out of the file when 0
  std::string status = "ok";  // "ok", "defect", "ashore"
  std::string notes;
  std::vector<LSATask> tasks;
  Time updated;
};
void to_json(Json& j, const LSAItem& i);
void from_json(const Json& j, LSAItem& i);

// One line of an inspection checklist: built-in ids w1..w5 and m1..m12.
struct LSACheck {
  std::string id;
  std::string text;
  std::string ru;
  std::string ref;
};
void to_json(Json& j, const LSACheck& c);
void from_json(const Json& j, LSACheck& c);

// One inspection done.
struct LSALog {
  std::string id;
  std::string kind;  // "weekly" or "monthly"
  std::string date;
  std::string by;                            // at most 120 code points
  std::map<std::string, std::string> res;    // by checklist line; "defect" is counted
  std::map<std::string, std::string> notes;  // by checklist line, at most 300 code points each
  std::string remarks;                       // at most 2000 code points
  Time created;                              // kept when the log is edited
};
void to_json(Json& j, const LSALog& l);
void from_json(const Json& j, LSALog& l);

// The built-in template of an item and its tasks; every text has its Russian twin.
struct lsaTplTask {
  std::string_view key, name, ru;
  int months = 0;
  bool expiry = false;  // replaced by its printed expiry date
  std::string_view ref;
};
struct lsaTpl {
  std::string_view key, cat, name, ru, ref, note, noteRu;
  std::vector<lsaTplTask> tasks;
};
// The 26 templates, in the order the register offers them.
extern const std::vector<lsaTpl> lsaTemplates;
// The built-in checklists: 5 weekly, 12 monthly lines.
extern const std::vector<LSACheck> lsaWeekly;
extern const std::vector<LSACheck> lsaMonthly;
// Urgency of a level, lower first: overdue 0, defect 1, due 2, ashore 3, nodate 4, ok 5; any
// other level 0.
int lsaRank(std::string_view level);

struct LSATaskOut {
  LSATask task;
  std::string next;
  int days = 0;
  std::string level;
};
void to_json(Json& j, const LSATaskOut& t);

struct LSAItemOut {
  LSAItem item;  // its own tasks are not shown
  std::vector<LSATaskOut> tasks;
  std::string level = "ok";
  std::string next;
  int days = 0;
};
void to_json(Json& j, const LSAItemOut& i);

// The state of one inspection kind on a day.
struct InspState {
  std::string kind;
  std::string last;
  std::string by;
  std::string next;
  int days = 0;
  std::string level = "never";  // "never", "overdue", "due", "ok"
  int defects = 0;              // "defect" results of the latest log
};
BRINMAR_JSON(InspState, kind, last, by, next, days, level, defects)

// The whole of lsa.json. A default store holds copies of the built-in checklists and dueSoon 30;
// decoding keeps them when the file has no list or null there (an empty list stays empty).
struct LSAStore {
  std::vector<LSAItem> items;  // in the order added
  std::vector<LSACheck> weekly = lsaWeekly;
  std::vector<LSACheck> monthly = lsaMonthly;
  std::vector<LSALog> logs;  // newest first
  int dueSoon = 30;          // days, 1..180

  // dueSoon outside 1..180 becomes 30.
  void normalize();
  // The register as shown on `today`: levels, next dates, sorted by urgency, next, name.
  std::vector<LSAItemOut> itemsOut(const std::string& today) const;
  // The latest log of a kind (greatest date, then latest created); none without one.
  const LSALog* lastLog(std::string_view kind) const;
  InspState inspState(const std::string& kind, const std::string& today) const;
  // Records a new inspection or replaces the one with the same id (its created kept); logs
  // stay newest first. "bad_request"/"log" for a date that is no date or another kind, with
  // the store unchanged.
  [[nodiscard]] Status addLog(LSALog log);
  // Cleans an item and stores it: replaced in place when its id is stored, else appended.
  LSAItem putItem(LSAItem item);
};
void to_json(Json& j, const LSAStore& s);
void from_json(const Json& j, LSAStore& s);

// A new, unsaved item made from the template `key`; an unknown key gives an empty item.
LSAItem newLSAItem(std::string_view key);

// The ISO date n months after `date` (n may be negative), its day clamped to the month's end;
// empty when `date` is no ISO date.
std::string addMonthsClamp(const std::string& date, int n);
// Whole days from a to b (negative when b is earlier); 0 when either is no ISO date.
int daysBetween(const std::string& a, const std::string& b);
// The level of one task: "nodate", "overdue", "due" or "ok". The warning window is a sixth of
// the interval (at least 7 days, at most soon), or soon days without interval.
std::string dueLevel(const std::string& today, const std::string& next, int months, int soon);

}  // namespace brinmar
