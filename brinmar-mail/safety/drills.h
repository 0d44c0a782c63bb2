#pragma once
// The drill register (drills.json): drill kinds with their intervals, the drills held with
// their participants and absentees, the plan of the next drills, the rule on more than a
// quarter of the crew missing abandon-ship and fire drills, and the marks of drills in the
// participants' hours of rest. No locks of its own: every call runs under App::mu; nothing here
// writes a file.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/coldrecs.h"
#include "crew/crew.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct RestStore;

struct DrillType {
  std::string key;  // built-in word, or "c" + 8 characters of a new id
  std::string name;
  std::string ru;
  int months = 1;  // 1..36
  std::string ref;
  std::string note;
  std::string noteRu;
  bool perPerson = false;  // every crew member must take part
  bool on = true;          // planned; an off kind keeps its records
  bool builtin = false;
};
void to_json(Json& j, const DrillType& t);
void from_json(const Json& j, DrillType& t);

// The ten built-in kinds in their order, with the `on` a new store gives them.
extern const std::vector<DrillType> builtinDrills;
// Sample scenario texts by kind key, in table order.
extern const std::vector<std::pair<std::string_view, std::string_view>> drillScenarios;

struct DrillRec {
  std::string id;
  std::string type;  // kind key
  std::string date;  // ship's date
  std::string time;  // "HH:MM" ship's time, or empty
  int min = 0;       // duration, 0..1440; 0: not given
  std::string place, lead, scenario, equipment, lessons, actions;
  std::vector<std::string> att;              // crew ids of the participants
  std::map<std::string, std::string> abs;    // absentee → reason; never a participant
  std::map<std::string, std::string> names;  // crew id → "Given Family|Rank"
  bool markRest = false;                     // marked in the participants' hours of rest
  std::optional<int> tz;                     // the ship's zone then, minutes east of UTC
  Time created, updated;
};
void to_json(Json& j, const DrillRec& r);
void from_json(const Json& j, DrillRec& r);

struct DrillPlanRow {
  DrillType type;
  std::string last, lastId, next;
  int days = 0;
  std::string level = "never";      // "overdue", "due", "never", "ok", "off"
  std::vector<std::string> missed;  // crew ids, crew-list order, not in the latest record's att
};
void to_json(Json& j, const DrillPlanRow& r);

// Order of plan levels: overdue 0, due 1, never 2, ok 3, off 4 (any other 0).
int drillRank(std::string_view level);

struct Rule25 {
  std::vector<std::string> missed;  // crew ids in crew-list order
  double share = 0;                 // missed / crew, 0 without crew
  bool active = false;              // some record exists and share > 0.25
};

struct DrillStore {
  std::vector<DrillType> types;
  std::vector<DrillRec> recs;  // newest first when a record is added
  // The oldest records, which drills.json keeps after `recs` and the store does not hold (all
  // older than every held one), with what the checks over every record take of them: each
  // kind's latest record (greatest date, the first on a tie) and each participant's latest
  // date by kind ({crew id: {kind: date}}, in the order the records show them).
  ColdRecs cold;
  std::map<std::string, DrillRec> coldLatest;
  Json coldAtt = Json::object();

  // Held and unheld records.
  size_t count() const { return recs.size() + cold.size(); }
  // Leaves in the file the sorted tail of `recs` dated before `before` and older than every
  // record before it; `text` is the file's text as loaded into `recs`.
  void leaveOld(std::string_view text, const std::string& before);
  // Decodes `text` (the file's text) over a fresh store as from_json and leaveOld would, but
  // without decoding the records it leaves: their members are read from the text and only each
  // kind's latest is decoded. False when there is nothing to leave or the text is not laid out
  // so; the store is then to be reset and the text decoded whole.
  [[nodiscard]] bool loadHeld(std::string_view text, const std::string& before);
  // Takes the records left in the file back in, so that `recs` holds every record.
  [[nodiscard]] Status warm();
  // The records left in the file dated from..to (an empty end open), in file order.
  [[nodiscard]] Result<std::vector<DrillRec>> coldIn(std::string_view from,
                                                     std::string_view to) const;

  // Appends the built-in kinds that are missing (freefall and mob off); months outside 1..36
  // become 1.
  void normalize();
  std::vector<DrillPlanRow> plan(const std::string& today,
                                 const std::vector<CrewMember>& crew) const;
  // Crew whose latest abandon or fire drill as a participant lies before today less a month.
  Rule25 rule25(const std::string& today, const std::vector<CrewMember>& crew) const;
  // Cleans and stores `rec` (completed in place). The previous version when a stored record
  // was replaced in place; none for a new one (appended, list re-sorted newest first).
  // "bad_request"/"drill" for a date that is no date or an unknown kind, nothing stored.
  [[nodiscard]] Result<std::optional<DrillRec>> put(const std::vector<CrewMember>& crew,
                                                    DrillRec& rec);
  const DrillType* typeOf(std::string_view key) const;
};
void to_json(Json& j, const DrillStore& s);
void from_json(const Json& j, DrillStore& s);

// "HH:MM" of a time parseHM reads; none for anything else (blank too).
std::optional<std::string> parseHMs(std::string_view s);
// The record's half-hour cells [first, end) of its day, cut at midnight; none without a time or
// a duration above 0.
std::optional<std::pair<int, int>> drillCells(const DrillRec& r);
// Marks (rest cells become drill cells) or, with `remove`, unmarks the drill in the rest days
// its participants have on its date; no day is made. Unmarking leaves a drill cell that another
// record of `stored` (another id, markRest set, same date and participant) covers. The number
// of participants with a day on the date.
int markDrill(RestStore& rest, bool remove, const DrillRec& rec,
              const std::vector<DrillRec>& stored);
// The name and the rank of a names value "name|rank".
std::pair<std::string, std::string> splitName(std::string_view s);
// "05 Mar 2025, 10:00-10:45 ship's time (UTC+3)"; the date alone without a time.
std::string drillWhen(int tz, const DrillRec& r);

struct DrillPerson {
  std::string name, rank, reason;
};
struct DrillPeople {
  std::vector<DrillPerson> att;  // record order; the id when there is no name
  std::vector<DrillPerson> abs;  // by name
};
DrillPeople drillPeople(const DrillRec& r);

}  // namespace brinmar
