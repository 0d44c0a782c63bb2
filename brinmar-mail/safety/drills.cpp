/*
 * Keeps the register of drills and works out what falls due, who took part and which rest cells a
 * drill occupies. put checks and stores a record, plan and rule25 judge dates and attendance, and
 * markDrill carries a drill into the participants' rest days. Records older than a cut-off can
 * stay in the file: leaveOld and loadHeld keep only notes on them, which plan and rule25 merge
 * with the held records, and warm brings them back. The split relies on recs running newest first,
 * the order put sorts new records into. Dates are ISO text, so comparing strings compares days.
 */
#include "safety/drills.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/clock.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/report.h"
#include "safety/lsa.h"
#include "safety/report.h"
#include "safety/rest.h"

namespace brinmar {
namespace {

// Cuts before trimming, so leading blanks count against the limit: "   ab" cut to 4 gives "a".
// Counting runes instead of bytes keeps a Cyrillic letter from being split.
std::string cutTrim(std::string_view s, size_t n) {
  return std::string(trimSpace(firstRunes(s, n)));
}

bool has(const std::vector<std::string>& v, const std::string& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// Templates that normalize copies into a store for any key it lacks. The builtin flag is set on
// the copy, not here. The keys "abandon" and "fire" are also spelled out in rule25, so renaming
// one here would stop it from being counted there.
const std::vector<DrillType> builtinDrills = {
    {"abandon", "Abandon ship drill", "Шлюпочная тревога (оставление судна)", 1,
     "SOLAS III/19.3.2, III/19.3.3",
     "Every crew member at least once a month. Within 24 h of leaving port if more than 25% of "
     "the crew have not taken part in abandon ship and fire drills on board in the previous "
     "month.",
     "Каждый член экипажа не реже одного раза в месяц. В течение 24 ч после выхода из порта, "
     "если более 25% экипажа не участвовали в шлюпочной и пожарной тревогах на борту в "
     "предыдущем месяце.",
     true, true},
    {"fire", "Fire drill", "Пожарная тревога", 1, "SOLAS III/19.3.2, III/19.3.4",
     "Every crew member at least once a month.", "Каждый член экипажа не реже одного раза в месяц.",
     true, true},
    {"enclosed", "Enclosed space entry and rescue drill",
     "Учение по входу в закрытые помещения и спасению", 2, "SOLAS III/19 (MSC.350(92))",
     "Crew members with enclosed space entry or rescue responsibilities — at least once every "
     "two months.",
     "Члены экипажа, отвечающие за вход в закрытые помещения или спасение, — не реже одного "
     "раза в два месяца.",
     true, true},
    {"lifeboat", "Lifeboat launching and manoeuvring", "Спуск спасательной шлюпки и маневрирование",
     3, "SOLAS III/19.3.3",
     "Each lifeboat launched with its assigned operating crew and manoeuvred in the water at "
     "least once every 3 months.",
     "Каждая спасательная шлюпка спускается с назначенной командой и маневрирует на воде не "
     "реже одного раза в 3 месяца.",
     false, true},
    {"freefall", "Free-fall lifeboat launching (or simulated launching)",
     "Сбрасывание шлюпки свободного падения (или имитация)", 6, "SOLAS III/19.3.3",
     "Free-fall launch with operating crew or simulated launching at intervals of not more than "
     "6 months.",
     "Сбрасывание с командой или имитация спуска с промежутками не более 6 месяцев.", false, false},
    {"rescue", "Rescue boat launching and manoeuvring", "Спуск дежурной шлюпки", 1,
     "SOLAS III/19.3.3",
     "Each month where reasonable and practicable; in all cases at least once every 3 months.",
     "Ежемесячно, где это разумно и практически возможно; в любом случае не реже одного раза в "
     "3 месяца.",
     false, true},
    {"steering", "Emergency steering drill", "Учение по аварийному управлению рулём", 3,
     "SOLAS V/26.4", "", "", false, true},
    {"security", "Security drill", "Учение по охране судна (ОСПС)", 3, "ISPS Code A/13.4, B/13.6",
     "Also within one week if more than 25% of personnel changed with persons who have not "
     "taken part in a drill on board in the last 3 months (B/13.6).",
     "Также в течение недели, если сменилось более 25% персонала на лиц, не участвовавших в "
     "учении на борту в последние 3 месяца (B/13.6).",
     false, true},
    {"sopep", "Oil pollution prevention (SOPEP) drill",
     "Учение по борьбе с загрязнением нефтью (SOPEP)", 3,
     "MARPOL Annex I reg. 37; frequency per SMS / flag",
     "MARPOL does not set the frequency — company SMS or flag (typically every 3 months).",
     "МАРПОЛ не устанавливает периодичность — СУБ компании или флаг (обычно раз в 3 месяца).",
     false, true},
    {"mob", "Man overboard drill", "Человек за бортом", 3, "Company SMS", "", "", false, false},
};

// Pairs instead of a map because a kind may have several texts: four for fire, two each for
// abandon and enclosed. A kind may also have none, as freefall does, so a lookup must cope with an
// empty result.
const std::vector<std::pair<std::string_view, std::string_view>> drillScenarios = {
    {"fire",
     "Fire in the engine room purifier room. Alarm raised by the duty engineer; boundary "
     "cooling, ventilation stopped, fire party with two SCBA sets attacked the fire with "
     "portable extinguishers and a fire hose."},
    {"fire",
     "Fire in the galley (deep-fat fryer). Cook raised the alarm, fuel and power isolated, fire "
     "smothered with fire blanket and CO2 extinguisher, galley ventilation closed."},
    {"fire",
     "Fire in a crew cabin on the upper deck. Search and rescue of a missing person with SCBA, "
     "boundary cooling of adjacent cabins, fire doors closed."},
    {"fire",
     "Fire in the steering gear room. Emergency steering arranged, fire party attacked with foam "
     "extinguisher, communication with the bridge maintained."},
    {"abandon",
     "General emergency alarm followed by abandon ship order after uncontrolled fire. Crew "
     "mustered with lifejackets and immersion suits, lifeboat prepared and swung out, engine "
     "started, embarkation procedure explained."},
    {"abandon",
     "Abandon ship after collision and flooding. Muster, headcount, lifeboat and liferaft "
     "launching procedure, EPIRB and SART operation explained by the OOW."},
    {"enclosed",
     "Crew member collapsed in the ballast tank during inspection. Standby man raised the alarm, "
     "rescue team entered with SCBA and gas detector, casualty recovered using rescue tripod and "
     "stretcher, first aid given."},
    {"enclosed",
     "Unconscious person in the cargo hold access trunk. Atmosphere tested, rescue with SCBA and "
     "Neil Robertson stretcher, communication with the bridge."},
    {"lifeboat",
     "Lifeboat lowered to the water with the assigned operating crew, released, manoeuvred ahead "
     "and astern, recovered and secured. On-load release gear reset checked."},
    {"rescue",
     "Rescue boat launched with the assigned crew, man-overboard dummy recovered, boat recovered "
     "and secured."},
    {"steering",
     "Main steering failure simulated. Emergency steering from the steering gear room, "
     "communication with the bridge by sound-powered telephone, changeover of power units."},
    {"security",
     "Unauthorised person found on deck at anchorage. Security level procedures, search of the "
     "ship, restricted areas checked, communication with the CSO and port facility."},
    {"sopep",
     "Oil spill on deck from a bunker hose during bunkering. Pumping stopped, scuppers plugged, "
     "SOPEP locker equipment used, report to the coastal state as per SOPEP."},
    {"mob",
     "Person overboard from the starboard side. Lifebuoy released, Williamson turn, lookouts "
     "posted, rescue boat prepared and launched."},
};

void to_json(Json& j, const DrillType& t) {
  j = jobject(10);
  j["key"] = t.key;
  j["name"] = t.name;
  // Empty texts are left out of the JSON, as is a false builtin further down.
  putIf(j, "ru", t.ru, !t.ru.empty());
  j["months"] = t.months;
  j["ref"] = t.ref;
  putIf(j, "note", t.note, !t.note.empty());
  putIf(j, "noteRu", t.noteRu, !t.noteRu.empty());
  j["perPerson"] = t.perPerson;
  j["on"] = t.on;
  putIf(j, "builtin", t.builtin, t.builtin);
}
void from_json(const Json& j, DrillType& t) {
  jread(j, "key", t.key);
  jread(j, "name", t.name);
  jread(j, "ru", t.ru);
  jread(j, "months", t.months);
  jread(j, "ref", t.ref);
  jread(j, "note", t.note);
  jread(j, "noteRu", t.noteRu);
  jread(j, "perPerson", t.perPerson);
  jread(j, "on", t.on);
  jread(j, "builtin", t.builtin);
}

void to_json(Json& j, const DrillRec& r) {
  j = jobject(18);
  j["id"] = r.id;
  j["type"] = r.type;
  j["date"] = r.date;
  j["time"] = r.time;
  j["min"] = r.min;
  j["place"] = r.place;
  j["lead"] = r.lead;
  j["scenario"] = r.scenario;
  j["equipment"] = r.equipment;
  j["lessons"] = r.lessons;
  j["actions"] = r.actions;
  j["att"] = r.att;
  j["abs"] = r.abs;
  j["names"] = r.names;
  j["markRest"] = r.markRest;
  // A record without a zone has no tz member at all, which keeps it distinct from one held at UTC,
  // where tz is 0.
  if (r.tz) j["tz"] = *r.tz;
  j["created"] = r.created;
  j["updated"] = r.updated;
}
void from_json(const Json& j, DrillRec& r) {
  jread(j, "id", r.id);
  jread(j, "type", r.type);
  jread(j, "date", r.date);
  jread(j, "time", r.time);
  jread(j, "min", r.min);
  jread(j, "place", r.place);
  jread(j, "lead", r.lead);
  jread(j, "scenario", r.scenario);
  jread(j, "equipment", r.equipment);
  jread(j, "lessons", r.lessons);
  jread(j, "actions", r.actions);
  jread(j, "att", r.att);
  jread(j, "abs", r.abs);
  jread(j, "names", r.names);
  jread(j, "markRest", r.markRest);
  jread(j, "tz", r.tz);
  // Minutes from UTC, with UTC-12 to UTC+14 as the accepted range. A value outside it is dropped,
  // not clamped, so the record then counts as having no zone.
  if (r.tz && (*r.tz < -720 || *r.tz > 840)) r.tz.reset();
  jread(j, "created", r.created);
  jread(j, "updated", r.updated);
}

void to_json(Json& j, const DrillPlanRow& r) {
  // Starts from the type's own JSON object, so the plan members below sit beside key, name and
  // months instead of in a nested object.
  j = r.type;
  j["last"] = r.last;
  j["lastId"] = r.lastId;
  j["next"] = r.next;
  j["days"] = r.days;
  j["level"] = r.level;
  j["missed"] = r.missed;
}

void to_json(Json& j, const DrillStore& s) {
  // Writes the records held in memory. Those left in the file by leaveOld or loadHeld are not
  // among them until warm has put them back into recs.
  j = jobject(2);
  j["types"] = s.types;
  j["recs"] = s.recs;
}
void from_json(const Json& j, DrillStore& s) {
  jread(j, "types", s.types);
  jread(j, "recs", s.recs);
}

// Sort order of the plan, most urgent first. An unknown or empty level ranks 0 like "overdue", so
// it surfaces at the top instead of getting lost at the end.
int drillRank(std::string_view level) {
  static const std::map<std::string_view, int> rank = {
      {"overdue", 0}, {"due", 1}, {"never", 2}, {"ok", 3}, {"off", 4}};
  const auto it = rank.find(level);
  return it == rank.end() ? 0 : it->second;
}

// Completes the list of kinds after loading. A kind already present under a built-in key keeps its
// stored texts, interval and switch; a built-in one that was removed comes back at the end of the
// list.
void DrillStore::normalize() {
  std::set<std::string> keys;
  for (const DrillType& t : types) keys.insert(t.key);
  for (const DrillType& b : builtinDrills) {
    if (keys.count(b.key)) continue;
    DrillType t = b;
    t.builtin = true;
    types.push_back(std::move(t));
  }
  // An interval outside 1 to 36 falls back to one month, the strictest choice: both 0 and 48
  // become 1. plan adds this number to a date, so it must be positive for the next drill to lie
  // after the last.
  for (DrillType& t : types)
    if (t.months < 1 || t.months > 36) t.months = 1;
}

// The pointer goes into types and is good only until that vector changes. nullptr means the kind
// is unknown, which put treats as a bad request.
const DrillType* DrillStore::typeOf(std::string_view key) const {
  for (const DrillType& t : types)
    if (t.key == key) return &t;
  return nullptr;
}

std::vector<DrillPlanRow> DrillStore::plan(const std::string& today,
                                           const std::vector<CrewMember>& crew) const {
  // The latest record of each kind: greatest date, the first in recs on a tie.
  std::map<std::string_view, const DrillRec*> latest;
  // The map's keys are views of the type strings inside recs and coldLatest, and both stay
  // unchanged while plan runs.
  for (const DrillRec& r : recs) {
    const DrillRec*& l = latest[r.type];
    // The strict comparison keeps the first record on a tie. With recs newest first, that is the
    // one with the later time on that day.
    if (!l || r.date > l->date) l = &r;
  }
  for (const auto& [type, r] : coldLatest) {  // the records left in the file follow recs
    const DrillRec*& l = latest[type];
    if (!l || r.date > l->date) l = &r;
  }
  std::vector<DrillPlanRow> rows;
  rows.reserve(types.size());
  for (const DrillType& t : types) {
    // A kind without any record skips the block below and keeps the row's default values.
    DrillPlanRow row{.type = t};
    if (const auto it = latest.find(t.key); it != latest.end()) {
      const DrillRec& r = *it->second;
      row.last = r.date;
      row.lastId = r.id;
      row.next = addMonthsClamp(r.date, t.months);
      row.days = daysBetween(today, row.next);
      // A monthly drill is flagged 7 days ahead, a rarer one 14. With 10 days left, an interval of
      // 1 month gives "ok" and one of 3 gives "due". On the day itself days is 0, which is still
      // "due"; "overdue" starts the day after.
      row.level = row.days < 0 ? "overdue" : row.days <= (t.months < 2 ? 7 : 14) ? "due" : "ok";
      const std::set<std::string_view> att(r.att.begin(), r.att.end());
      // Compares the present crew with the attendance of the last drill alone, so somebody who
      // joined after it is listed as missed too.
      for (const CrewMember& m : crew)
        if (!att.count(m.id)) row.missed.push_back(m.id);
    }
    // Comes last so that it overrides the level worked out above. The dates and the missed list
    // stay filled in for a kind that is switched off.
    if (!t.on) row.level = "off";
    rows.push_back(std::move(row));
  }
  // Within one level the earliest next date comes first. Rows equal in both keep the order of
  // types, which the stable sort guarantees.
  std::stable_sort(rows.begin(), rows.end(), [](const DrillPlanRow& a, const DrillPlanRow& b) {
    const int ra = drillRank(a.level), rb = drillRank(b.level);
    return ra != rb ? ra < rb : a.next < b.next;
  });
  return rows;
}

// Works out the share of the crew that lacks a recent abandon ship or fire drill. For each member
// it gathers the latest date of both kinds from the held records and from coldAtt, then compares
// them with the day one month back.
Rule25 DrillStore::rule25(const std::string& today, const std::vector<CrewMember>& crew) const {
  Rule25 out;
  const std::string cut = addMonthsClamp(today, -1);
  // Latest abandon and fire dates of each crew member as a participant.
  std::unordered_map<std::string_view, size_t> index;
  // If an id occurs twice in the crew, emplace keeps the first position. The second entry then
  // never receives a date and is reported as missed.
  for (size_t i = 0; i < crew.size(); ++i) index.emplace(crew[i].id, i);
  // In each pair, first is the abandon date and second the fire date. They are views of strings in
  // recs and coldAtt, so neither may change before the function ends.
  std::vector<std::pair<std::string_view, std::string_view>> latest(crew.size());
  for (const DrillRec& r : recs) {
    const bool ab = r.type == "abandon";
    if (!ab && r.type != "fire") continue;
    for (const std::string& p : r.att) {
      const auto it = index.find(p);
      if (it == index.end()) continue;
      std::string_view& d = ab ? latest[it->second].first : latest[it->second].second;
      if (r.date > d) d = r.date;
    }
  }
  // coldAtt maps a person to an object of kind and latest date, as noteCold fills it. Merging it
  // gives the same dates as if the old records were still in recs.
  for (const auto& [p, kinds] : coldAtt.items()) {
    const auto it = index.find(p);
    if (it == index.end()) continue;
    for (const auto& [kind, date] : kinds.items()) {
      const bool ab = kind == "abandon";
      if (!ab && kind != "fire") continue;
      std::string_view& d = ab ? latest[it->second].first : latest[it->second].second;
      // get_ref yields the string inside the JSON node. A view of a copied string would dangle as
      // soon as the statement ended.
      if (date.get_ref<const std::string&>() > d) d = date.get_ref<const std::string&>();
    }
  }
  // A member without such a record has "" there, which lies before any cut-off.
  for (size_t i = 0; i < crew.size(); ++i)
    if (latest[i].first < cut || latest[i].second < cut) out.missed.push_back(crew[i].id);
  out.share = crew.empty() ? 0 : double(out.missed.size()) / double(crew.size());
  // Exactly a quarter does not trigger the rule. In a crew of 18, four missed give 0.22 and leave
  // it inactive, while five give 0.28. An empty crew has share 0, which avoids dividing by zero.
  out.active = count() > 0 && out.share > 0.25;
  return out;
}

namespace {

// Where leaveOld's run starts in `rs` (records newest first): the sorted tail dated before
// `before` and older than every record before it; rs.size() when there is none.
template <typename R>
size_t oldTail(const std::vector<R>& rs, const std::string& before) {
  // Dates have a fixed width, so date followed by time sorts by moment. A record without a time
  // sorts before the timed ones of its day.
  const auto key = [](const R& r) { return r.date + r.time; };
  // A sorted tail whose records all sort after the held ones: the order a full store keeps.
  size_t k = rs.size();
  while (k > 0 && rs[k - 1].date < before && (k == rs.size() || key(rs[k - 1]) >= key(rs[k])))
    --k;
  if (k == rs.size()) return k;
  // The part before the run need not be sorted, so its oldest key has to be searched for. Take
  // dates 03-10, 01-05, 02-20, 02-01 with a cut-off of 03-01: the run starts at 02-20, but 01-05
  // is older than both its records, so they are given back and nothing is left out.
  std::string least;
  for (size_t i = 0; i < k; ++i)
    if (i == 0 || key(rs[i]) < least) least = key(rs[i]);
  // The check for k > 0 matters when the whole list is old: least is then empty, sorts before
  // every key, and would give the entire run back.
  while (k < rs.size() && k > 0 && least <= key(rs[k])) {
    least = std::min(least, key(rs[k]));
    ++k;
  }
  return k;
}

// Notes rs[k..] as left in the file: each kind's latest (greatest date, the first on a tie;
// `full(i)` gives the whole record), each participant's latest date by kind, and their dates
// and ids for the index. False when `full` has none.
template <typename R, typename Full>
bool noteCold(DrillStore& s, const std::vector<R>& rs, size_t k, const Full& full,
              std::vector<std::string>& dates, std::vector<std::string>& ids) {
  // Holds positions, not records, because for RecKey input the whole record has to be decoded
  // through `full`, and that is needed just once per kind.
  std::map<std::string_view, size_t> latest;
  for (size_t i = k; i < rs.size(); ++i) {
    const R& r = rs[i];
    const auto l = latest.find(r.type);
    if (l == latest.end() || r.date > rs[l->second].date) latest[r.type] = i;
    for (const std::string& p : r.att) {
      // Indexing creates missing entries as null, so a value that is not a string means this is
      // the first date seen for this person and kind.
      Json& last = s.coldAtt[p][r.type];
      if (!last.is_string() || last.get_ref<const std::string&>() < r.date) last = r.date;
    }
    // Both lists grow in step with the records from k on, the same order in which cold.keep
    // receives the items.
    dates.push_back(r.date);
    ids.push_back(r.id);
  }
  for (const auto& [type, i] : latest) {
    std::optional<DrillRec> r = full(i);
    if (!r) return false;
    // An owned copy, since the records in rs may be erased or go out of scope afterwards.
    s.coldLatest[std::string(type)] = std::move(*r);
  }
  return true;
}

// What a record's decoding takes of the members the left records are indexed and counted by.
struct RecKey {
  // The names match those of DrillRec, which lets oldTail and noteCold work on either type.
  std::string id, type, date, time;
  std::vector<std::string> att;
};

// A string value's text as it decodes, for printable ASCII without escapes ("" for null); none
// for anything else.
std::optional<std::string_view> plainString(std::string_view v) {
  if (v == "null") return std::string_view();
  // The length check keeps a lone quote from passing as both the opening and the closing one.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  v = v.substr(1, v.size() - 2);
  // Bytes beyond ASCII fail whether char is signed or not: they are either negative, thus below
  // 0x20, or above 0x7e. Refusing costs only the shortcut, as the caller then gives up on the
  // quick route.
  for (const char c : v)
    if (c < 0x20 || c > 0x7e || c == '\\' || c == '"') return std::nullopt;
  return v;
}

// The record's RecKey read from its text without decoding it; none when the text holds these
// members in any way but plain strings (and an array of them) once each, or is no object.
std::optional<RecKey> recKey(std::string_view item) {
  // The quotes belong to the names because the keys are compared as raw text. The first four must
  // stay in the order of str, which is indexed by the same number.
  static constexpr std::string_view names[] = {"\"id\"", "\"type\"", "\"date\"", "\"time\"",
                                               "\"att\""};
  const auto members = objectMembers(item);
  if (!members) return std::nullopt;
  RecKey out;
  std::string* const str[] = {&out.id, &out.type, &out.date, &out.time};
  bool seen[5] = {};
  for (const auto& [key, value] : *members) {
    // An escaped key could spell one of the wanted names in another way, so the raw comparison
    // below would miss it.
    if (key.find('\\') != std::string_view::npos) return std::nullopt;
    const size_t n = size_t(std::find(std::begin(names), std::end(names), key) - std::begin(names));
    if (n == 5) continue;
    // A repeated member is refused, as it is not settled here which of the two a decoder would
    // keep.
    if (seen[n]) return std::nullopt;
    seen[n] = true;
    if (n < 4) {
      const auto v = plainString(value);
      if (!v) return std::nullopt;
      *str[n] = std::string(*v);
      continue;
    }
    const auto att = wholeArrayItems(value);
    if (!att) return std::nullopt;
    for (const std::string_view a : *att) {
      const auto v = plainString(a);
      // plainString reads null as an empty string, which suits a member but would turn a null in
      // the list into a participant with no id.
      if (!v || a == "null") return std::nullopt;
      out.att.emplace_back(*v);
    }
  }
  return out;
}

}  // namespace

// Moves old records out of memory after a full load. It expects recs to have been decoded from
// this very text, item for item, since positions in one are used for the other. The check below
// compares only their number. A store that already has records left in the file is not touched.
void DrillStore::leaveOld(std::string_view text, const std::string& before) {
  const auto items = memberItems(text, "recs");
  if (!items || items->size() != recs.size() || !cold.empty()) return;
  const size_t k = oldTail(recs, before);
  if (k == recs.size()) return;
  std::vector<std::string> dates, ids;
  // Has to run before the erase, as it reads the records about to go. Here `full` hands over a
  // decoded record directly, so it cannot fail.
  noteCold(*this, recs, k, [this](size_t i) { return std::optional(recs[i]); }, dates, ids);
  cold.keep("drills.json", text, *items, k, false, std::move(dates), std::move(ids));
  recs.erase(recs.begin() + std::ptrdiff_t(k), recs.end());
  recs.shrink_to_fit();
}

// Does the work of a full load plus leaveOld without decoding the old records, apart from the
// latest of each kind. It scans the raw items for their keys, cuts the old run out of the text and
// decodes the remainder. On false the store's contents are not to be relied on, because members
// may already have been written.
bool DrillStore::loadHeld(std::string_view text, const std::string& before) {
  const auto items = memberItems(text, "recs");
  if (!items || !cold.empty()) return false;
  std::vector<RecKey> keys;
  keys.reserve(items->size());
  for (const std::string_view item : *items) {
    auto key = recKey(item);
    if (!key) return false;
    keys.push_back(std::move(*key));
  }
  const size_t k = oldTail(keys, before);
  // Also covers an empty list, where k and the size are both 0, so taking the last item below is
  // valid.
  if (k == keys.size()) return false;
  // The text without the left run (and the comma before it).
  const std::string_view first = (*items)[k], last = items->back();
  // With items A, B, C, D and k = 2 the cut runs from the end of B to the end of D, leaving [A,B].
  // With k = 0 it starts at A itself and leaves an empty array.
  const char* from = k > 0 ? (*items)[k - 1].data() + (*items)[k - 1].size() : first.data();
  const char* to = last.data() + last.size();
  std::string held(text.data(), size_t(from - text.data()));
  held.append(to, size_t(text.data() + text.size() - to));
  std::optional<Json> j = jsonParse(held);
  if (!j || !j->is_object()) return false;
  try {
    j->get_to(*this);
  } catch (const Json::exception&) {
    return false;
  }
  // The decoded part must hold exactly the first k records, otherwise the positions used from here
  // on would not match the items.
  if (recs.size() != k) return false;
  const auto full = [&items](size_t i) -> std::optional<DrillRec> {
    std::optional<Json> r = jsonParse((*items)[i]);
    if (!r) return std::nullopt;
    try {
      return r->get<DrillRec>();
    } catch (const Json::exception&) {
      return std::nullopt;
    }
  };
  std::vector<std::string> dates, ids;
  if (!noteCold(*this, keys, k, full, dates, ids)) return false;
  cold.keep("drills.json", text, *items, k, false, std::move(dates), std::move(ids));
  return true;
}

// Brings the records left in the file back into recs. A failed read returns before anything is
// changed, so the notes stay usable.
Status DrillStore::warm() {
  if (cold.empty()) return {};
  auto old = cold.readAll<DrillRec>();
  if (!old) return std::unexpected(old.error());
  // Appending is enough to restore the order from the split, because oldTail picks only records
  // older than the ones it leaves held.
  recs.insert(recs.end(), std::make_move_iterator(old->begin()),
              std::make_move_iterator(old->end()));
  cold.clear();
  // Notes kept past this point would let plan and rule25 go on counting a record after it had been
  // edited or deleted in recs.
  coldLatest.clear();
  coldAtt = Json::object();
  return {};
}

// Returns only records left in the file; the held ones of the same days have to be taken from
// recs.
Result<std::vector<DrillRec>> DrillStore::coldIn(std::string_view from, std::string_view to) const {
  return cold.read<DrillRec>(cold.inDays(from, to));
}

// Checks, tidies and stores a record, changing rec in place so that the caller sees the final id,
// names and times. The result is the former record after an update, an empty optional after an
// insert, and an error for a bad date or unknown kind.
Result<std::optional<DrillRec>> DrillStore::put(const std::vector<CrewMember>& crew,
                                                DrillRec& rec) {
  rec.date = normDate(rec.date);
  if (!parseYMD(rec.date) || !typeOf(rec.type)) return fail("bad_request", "drill");
  // An unreadable time becomes empty instead of failing the request. Like a duration of 0, it
  // makes drillCells return nothing, so such a drill marks no rest cells.
  rec.time = parseHMs(rec.time).value_or("");
  if (rec.min < 0 || rec.min > 1440) rec.min = 0;
  for (std::string* s : {&rec.place, &rec.lead, &rec.equipment}) *s = cutTrim(*s, 300);
  for (std::string* s : {&rec.scenario, &rec.lessons, &rec.actions}) *s = cutTrim(*s, 4000);
  // Starts with the names already in the record, so people who have since left the crew keep
  // theirs. Present members overwrite their entry with the current name and rank in the
  // "name|rank" form that splitName takes apart.
  std::map<std::string, std::string> lookup = rec.names;
  for (const CrewMember& m : crew)
    lookup[m.id] = std::string(trimSpace(m.given + " " + m.family)) + "|" + m.rank;
  const auto nameOf = [&lookup](const std::string& id) {
    const auto it = lookup.find(id);
    return it == lookup.end() ? std::string() : it->second;
  };
  rec.names.clear();
  for (const std::string& p : rec.att) rec.names[p] = nameOf(p);
  // Attendance wins: a person listed as both present and absent loses the absence. The iterator
  // comes from erase in that case, as the old one is no longer valid.
  for (auto it = rec.abs.begin(); it != rec.abs.end();) {
    if (has(rec.att, it->first)) {
      it = rec.abs.erase(it);
      continue;
    }
    it->second = cutTrim(it->second, 200);
    rec.names[it->first] = nameOf(it->first);
    ++it;
  }
  rec.updated = now();
  if (!rec.id.empty()) {
    for (DrillRec& s : recs) {
      if (s.id != rec.id) continue;
      rec.created = s.created;
      // The old version is handed back whole, with its time and attendance, which is what
      // markDrill needs to take its marks away.
      DrillRec prev = std::move(s);
      s = rec;
      return std::optional<DrillRec>(std::move(prev));
    }
  }
  // Reached with an empty id and also with one that matches no held record; both are stored as
  // new.
  rec.id = newID();
  rec.created = rec.updated;
  recs.push_back(rec);
  // Newest first, the order oldTail looks for. On equal date and time the new record stays behind
  // the existing ones.
  std::stable_sort(recs.begin(), recs.end(), [](const DrillRec& a, const DrillRec& b) {
    return a.date + a.time > b.date + b.time;
  });
  return std::optional<DrillRec>();
}

std::optional<std::string> parseHMs(std::string_view s) {
  s = trimSpace(s);
  if (s.empty()) return std::nullopt;
  const auto hm = parseHM(s);
  if (!hm) return std::nullopt;
  // Two digits for the hour keep the text sortable: "9:00" would sort after "18:00", "09:00" does
  // not.
  return fmt::format("{:02}:{:02}", hm->first, hm->second);
}

// Gives the half-open range of half-hour cells a drill touches, its start rounded down and its end
// up. 18:20 for 15 minutes ends at 18:35 and gives 36 to 38. A drill running past midnight is cut
// at 48, so 23:30 for 90 minutes gives just cell 47.
std::optional<std::pair<int, int>> drillCells(const DrillRec& r) {
  const auto hm = parseHM(r.time);
  if (!hm || trimSpace(r.time).empty() || r.min <= 0) return std::nullopt;
  const int start = hm->first * 60 + hm->second;
  const int a = start / 30, b = std::min((start + r.min + 29) / 30, 48);
  if (b <= a) return std::nullopt;
  return std::pair{a, b};
}

// Sets or removes a drill's marks in the rest days of its participants. The result counts the
// participants who have a day on that date, even if no cell changed. People without one are
// skipped, and no day is created for them.
int markDrill(RestStore& rest, bool remove, const DrillRec& rec,
              const std::vector<DrillRec>& stored) {
  const auto span = drillCells(rec);
  if (!span) return 0;
  int n = 0;
  for (const std::string& p : rec.att) {
    const auto person = rest.days.find(p);
    if (person == rest.days.end()) continue;
    const auto day = person->second.find(rec.date);
    if (day == person->second.end()) continue;
    ++n;
    std::string& c = day->second.c;
    // Cells another marked drill of this person on this date still needs.
    std::vector<char> keep(48, 0);
    if (remove) {
      for (const DrillRec& o : stored) {
        // The drill being removed is skipped by id, since its own entry in the list would
        // otherwise protect the very cells to be cleared.
        if (o.id == rec.id || !o.markRest || o.date != rec.date || !has(o.att, p)) continue;
        if (const auto os = drillCells(o))
          for (int i = os->first; i < os->second; ++i) keep[i] = 1;
      }
    }
    // The cell string may be shorter than 48, so the range is limited to what is there.
    const int end = std::min(span->second, int(c.size()));
    for (int i = span->first; i < end; ++i) {
      // Marking turns only '0' into '2' and leaves other codes alone. Removing can therefore
      // restore '0' without having stored what was there before.
      if (!remove && c[i] == '0') c[i] = '2';
      if (remove && c[i] == '2' && !keep[i]) c[i] = '0';
    }
  }
  return n;
}

// Splits at the first bar. Text without one is taken as a name with no rank.
std::pair<std::string, std::string> splitName(std::string_view s) {
  const size_t bar = s.find('|');
  if (bar == std::string_view::npos) return {std::string(s), ""};
  return {std::string(s.substr(0, bar)), std::string(s.substr(bar + 1))};
}

// Builds the date and time line for a drill. The zone is the one passed in, not the record's own
// tz, and without a readable time the result is the date alone.
std::string drillWhen(int tz, const DrillRec& r) {
  std::string out = fmtDMYLong(r.date);
  const auto hm = parseHM(r.time);
  if (trimSpace(r.time).empty() || !hm) return out;
  out += ", " + fmt::format("{:02}:{:02}", hm->first, hm->second);
  if (r.min > 0) {
    // Wraps at midnight: 23:30 plus 60 minutes is 1470, which becomes 30 and prints as 00:30.
    const int end = (hm->first * 60 + hm->second + r.min) % 1440;
    out += fmt::format("-{:02}:{:02}", end / 60, end % 60);
  }
  return out + " ship's time (" + tzLabel(tz) + ")";
}

DrillPeople drillPeople(const DrillRec& r) {
  DrillPeople out;
  const auto person = [&r](const std::string& id) {
    const auto it = r.names.find(id);
    // splitName returns copies of both halves, so the temporary string made here may go. A person
    // without a stored name is shown by id.
    auto [name, rank] = splitName(it == r.names.end() ? "" : it->second);
    if (name.empty()) name = id;
    return DrillPerson{.name = std::move(name), .rank = std::move(rank)};
  };
  for (const std::string& id : r.att) out.att.push_back(person(id));
  for (const auto& [id, reason] : r.abs) {
    DrillPerson p = person(id);
    p.reason = reason;
    out.abs.push_back(std::move(p));
  }
  // The map yields absences in id order, so they are sorted by name here. Participants keep the
  // order of the record.
  std::stable_sort(out.abs.begin(), out.abs.end(),
                   [](const DrillPerson& a, const DrillPerson& b) { return a.name < b.name; });
  return out;
}

}  // namespace brinmar
