// The demo ship's safety registers: six weeks of hours of rest with a few non-conformities and
// the clock changes of an eastbound passage, the LSA / FFE register with its inspections, and
// the drill history, all dated from the seeding day.

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/demo.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/log.h"
#include "platform/text.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

// Every refusal is logged; the entry is then missing from the demo.
void refused(std::string_view what, const BErr& e) { logf("demo: {}: {}", what, e.text()); }

// Builds a crew id from a number padded to two digits, so cid(7) is "crew-07" and cid(17) is
// "crew-17". The seeds below refer to people by these numbers, so the crew list must use the same
// id form for byId and allBut to match them.
std::string cid(int n) { return fmt::format("crew-{:02d}", n); }

// Returns a pointer into the caller's vector, or null when no member has the id. It stays valid
// only as long as that vector is neither changed nor destroyed.
const CrewMember* byId(const std::vector<CrewMember>& crew, std::string_view id) {
  const auto it =
      std::find_if(crew.begin(), crew.end(), [id](const CrewMember& m) { return m.id == id; });
  return it == crew.end() ? nullptr : &*it;
}

// "Given Family, Rank" of a crew member; the id alone when the demo crew lacks it.
std::string signature(const std::vector<CrewMember>& crew, std::string_view id,
                      std::string_view rankTail = "") {
  const CrewMember* m = byId(crew, id);
  if (!m) return std::string(id);
  // Trimming drops the space left over when the given or family name is empty. rankTail is
  // appended directly to the rank, so the caller supplies the separating blank, as in " (SSO)".
  return fmt::format("{}, {}{}", trimSpace(m->given + " " + m->family), m->rank, rankTail);
}

// The n-th (0-based) sample scenario of a kind.
std::string scenario(std::string_view kind, int n) {
  // n is lowered only on entries whose key matches, because && skips the decrement otherwise.
  // scenario("fire", 1) therefore passes the first fire entry, taking n from 1 to 0, and returns
  // the second.
  for (const auto& [key, text] : drillScenarios)
    if (key == kind && n-- == 0) return std::string(text);
  // Fewer than n + 1 entries of the kind give an empty text, and the drill is then seeded without
  // a scenario.
  return {};
}

// Crew ids in list order, except those named.
std::vector<std::string> allBut(const std::vector<CrewMember>& crew,
                                const std::vector<std::string>& but) {
  // An id in the exclusion list that no crew member has simply excludes nobody.
  std::vector<std::string> out;
  for (const CrewMember& m : crew)
    if (std::find(but.begin(), but.end(), m.id) == but.end()) out.push_back(m.id);
  return out;
}

// Turns crew numbers into ids in the order given, without checking that such members exist.
std::vector<std::string> ids(std::initializer_list<int> ns) {
  std::vector<std::string> out;
  for (int n : ns) out.push_back(cid(n));
  return out;
}

// Single route by which this seeder stores a rest day. A refusal is logged and seeding carries on
// with the next day.
void putDay(RestStore& rest, const std::string& crew, const std::string& date, RestDay day) {
  if (auto st = rest.setDay(crew, date, std::move(day)); !st)
    refused(fmt::format("rest day {} {}", crew, date), st.error());
}

// A day written from a work text; the hours not named are rest.
void workDay(RestStore& rest, const std::string& crew, const std::string& date,
             std::string_view work, std::string_view comment) {
  // The row is built from the text alone: nothing is carried over from a template day seeded
  // earlier for the same date. Compare the call-out below, which edits a copy of the stored day.
  auto cells = restParseWork(work);
  if (!cells) return refused(fmt::format("rest day {} {}", crew, date), cells.error());
  putDay(rest, crew, date, RestDay{.c = std::move(*cells), .n = std::string(comment)});
}

// Fills the template days first, then clock changes, then the exceptional days, the call-out, the
// plan and the monthly remarks. That order matters, because the call-out needs the days the
// templates wrote. Dates are compared as text and cut to seven characters for the month, which
// relies on the year-month-day form.
void seedRest(App& a, RestStore& rest, const std::string& today) {
  const auto D = [&today](int n) { return addDate(today, n); };
  rest.rules.basis =
      fmt::format("MLC 2006 / STCW as applied by the flag; {} SMS 7.3", demo::kCompany);

  const std::vector<std::string> dates = dateSeq(D(-45), today);
  const std::map<std::string, int> nth = restNth(a);
  for (size_t i = 0; i < crewOf(a).crew.size(); i++) {
    const CrewMember& m = crewOf(a).crew[i];
    const auto n = nth.find(m.id);
    // A member missing from the nth map is treated as number 0 when the template is chosen.
    const std::string tplId = rest.templateForN(m.id, m.rank, n == nth.end() ? 0 : n->second);
    // Spreads the sign-on dates over 52 to 181 days ago: index 0 gives 52, index 1 gives 89, and
    // index 4 gives 52 + (148 mod 130) = 70. The minimum of 52 puts everyone on board before the
    // 45-day window opens.
    const std::string on = D(-(52 + int(37 * i % 130)));
    // Written before the template lookup, so a member whose template is missing or refused still
    // has a person entry, just no template days.
    rest.people[m.id] = RestPerson{
        .name = std::string(trimSpace(m.given + " " + m.family)), .rank = m.rank, .on = on};
    const RestTemplate* tpl = rest.findTemplate(tplId);
    if (!tpl) {
      logf("demo: rest template {} of {}: none", tplId, m.id);
      continue;
    }
    auto month = restTplMonth(a, tpl->work, dates);
    if (!month) {
      refused(fmt::format("rest template {} of {}", tplId, m.id), month.error());
      continue;
    }
    // Crew 17 and 18 get template days up to two days ago, leaving yesterday and today unfilled
    // for them; the others run through today.
    const std::string last = m.id == cid(17) || m.id == cid(18) ? D(-2) : today;
    // Clips the month to the later of sign-on and window start, and to the member's last day.
    // String comparison is enough, since the date text sorts in calendar order.
    for (const auto& [date, cells] : *month)
      if (date >= std::max(on, D(-45)) && date <= last)
        putDay(rest, m.id, date, RestDay{.c = cells});
  }

  // Four changes of 60 minutes each, entered oldest first, 240 minutes in total.
  for (int n : {12, 8, 5, 1})
    if (auto st = rest.setClock(D(-n), {ClockChange{.min = 60, .at = 2}}); !st)
      refused(fmt::format("clock change {}", D(-n)), st.error());

  // Work of 4 + 6 + 4 + 2 = 16 hours leaves 8 hours of rest, below the 10 hours in 24 that MLC and
  // STCW require. The work runs past midnight, so its last hour is written as 00:00-01:00 in the
  // next day's row.
  workDay(rest, cid(2), D(-15), "PW 04:00-08:00, PN 09:00-15:00, PW 16:00-20:00, PN 22:00-24:00",
          "Completion of loading, final trimming and draft survey");
  workDay(rest, cid(2), D(-14), "PN 00:00-01:00, PW 04:00-08:00, 16:00-18:00, SW 18:00-20:00", "");
  // 06:00 to 20:30 is 14.5 hours of work, which leaves 9.5 hours of rest and gives the Master his
  // non-conformity on departure day.
  workDay(rest, cid(1), D(-14), "PN 06:00-18:00, SN 18:00-20:30",
          "Departure Richards Bay, pilotage");
  workDay(rest, cid(9), D(-14), "PN 06:00-12:00, 13:00-18:00, SN 18:00-19:30",
          "Unmooring, securing for sea");
  workDay(rest, cid(10), D(-14), "PW 04:00-08:00, PN 10:00-12:00, PW 16:00-18:00, SW 18:00-20:00",
          "");
  // The evening block runs on to 01:00 in the following row, seven hours without a break. The two
  // rows have to be moved together.
  workDay(rest, cid(6), D(-2), "SN 08:00-12:00, 13:00-17:00, 18:00-24:00",
          "M/E fuel valve renewal at sea");
  workDay(rest, cid(6), D(-1), "SN 00:00-01:00, 08:00-12:00, 13:00-17:00", "");
  // Work of 6 + 5 + 3 + 1 = 15 hours leaves 9 hours of rest.
  workDay(rest, cid(9), D(-7), "SN 06:00-12:00, 13:00-18:00, 19:00-22:00, ST 22:00-23:00",
          "Hatch cover cleats renewed after heavy weather");

  // The 3rd Engineer's call-out, written into his days.
  for (const auto& [date, range, note] :
       {std::tuple{D(-3), "23:00-24:00", "Call-out: E/R bilge high level alarm"},
        std::tuple{D(-2), "00:00-03:00", ""}}) {
    // Looked up again on each pass, as putDay at the end of the loop body writes to the same
    // store.
    const RestDays* days = rest.daysOf(cid(7));
    // With no days at all the iterator is a default-constructed one. The test that follows checks
    // days first, so that iterator is never compared or dereferenced.
    const auto it = days ? days->find(date) : RestDays::const_iterator{};
    if (!days || it == days->end()) {
      logf("demo: call-out {} {}: no day", cid(7), date);
      continue;
    }
    // A copy, so the template hours outside the call-out are kept and the edited day goes back
    // through putDay. If the range is refused, the stored day stays as it was.
    RestDay day = it->second;
    if (auto st = restApplyRanges(day.c, range, 's'); !st) {
      refused(fmt::format("call-out {} {}", cid(7), date), st.error());
      continue;
    }
    // The second half of the call-out has an empty note, which leaves whatever note that day
    // already carries.
    if (*note) day.n = note;
    putDay(rest, cid(7), date, std::move(day));
  }

  // The 2nd Officer's plan for the rest of the month.
  std::vector<std::string> plan;
  // Keeps the days of the current month after today. On the 28th of a 30-day month that is the
  // 29th and 30th; on the last day of a month the plan is empty and the block is skipped.
  for (const std::string& d : monthDates(today.substr(0, 7)))
    if (d > today) plan.push_back(d);
  if (!plan.empty()) {
    const RestTemplate* w04 = rest.findTemplate("w04");
    // A missing template is turned into an error result here, so it shares the logging and the
    // loop guard with a failed month calculation.
    auto month = w04 ? restTplMonth(a, w04->work, plan)
                     : Result<std::map<std::string, std::string>>(std::unexpected(BErr{"w04"}));
    if (!month) refused("planned days", month.error());
    // The test of month in the loop condition keeps the body from touching a failed result, since
    // the refusal above only logs and does not leave the function.
    for (size_t i = 0; month && i < plan.size(); i++) {
      const auto it = month->find(plan[i]);
      if (it == month->end()) continue;
      RestDay day{.c = it->second};
      // The second planned day, the day after tomorrow, gets seven hours of extra work and a note.
      // With a single day left in the month there is no such entry.
      if (i == 1) {
        if (auto st = restApplyRanges(day.c, "SN 04:00-09:00, ST 09:00-11:00", 's'); !st)
          refused(fmt::format("planned day {}", plan[i]), st.error());
        day.n = "Planned: passage plan to Singapore, pre-arrival documents, ECDIS updates";
      }
      putDay(rest, cid(3), plan[i], std::move(day));
    }
  }

  // Both remarks are keyed by month, and the one below would overwrite this one if the keys were
  // equal. Seeded on the 10th, D(-15) lies in the previous month and both are kept; seeded on the
  // 20th, it is the 5th of the same month and this one is left out.
  if (D(-15).substr(0, 7) < today.substr(0, 7))
    rest.remarks[D(-15).substr(0, 7)] =
        "Non-conformities at the last loading port: the Chief Officer at the completion of "
        "loading and the final draft survey, the Master at departure and pilotage. Compensatory "
        "rest was given on passage. At the next loading port the 2nd Officer relieves the Chief "
        "Officer during final trimming.";
  rest.remarks[today.substr(0, 7)] =
      "2nd Engineer: night repair of the main-engine fuel valve at sea, compensatory rest given "
      "the next day. 3rd Engineer: call-out after the drill for the engine-room bilge high level "
      "alarm, recorded as a drill exception.";
}

// One row of the equipment table. The views point at string literals, so the rows own no text;
// status and notes may be omitted.
struct ItemSeed {
  std::string_view tpl, name, location, serial;
  int qty;
  std::vector<int> dates;  // per task in template order: last D+n, or due D+n when `due` says
  // Runs parallel to dates and is indexed without a check, so it must be at least as long.
  std::vector<bool> due;
  std::string_view status = "ok", notes = "";
};

void seedLSA(const std::vector<CrewMember>& crew, LSAStore& lsa, const std::string& today) {
  const auto D = [&today](int n) { return addDate(today, n); };
  // Shorthand for rows with a single date: L1 marks it as last done, D1 as next due.
  const std::vector<bool> L1{false}, D1{true};
  // Day offsets count from the seeding day. The EPIRB row, for example, has tasks done 200 and 900
  // days ago, one due in 700 days and one that fell due five days ago, so it shows as overdue. The
  // order of offsets must follow the template's task order.
  const std::vector<ItemSeed> items = {
      {"liferaft",
       "Liferaft No.1, 25 persons",
       "Starboard, boat deck",
       "LR25-118204",
       1,
       {-300},
       L1},
      {"liferaft", "Liferaft No.2, 25 persons", "Port, boat deck", "LR25-118377", 1, {-338}, L1},
      {"liferaft", "Liferaft forward, 6 persons", "Forecastle", "LR6-045112", 1, {-300}, L1},
      {"hru", "HRU liferaft No.1", "Starboard, boat deck", "H20-7712-A", 1, {400}, D1},
      {"hru", "HRU liferaft No.2", "Port, boat deck", "H20-7712-B", 1, {400}, D1},
      {"hru", "HRU forward liferaft", "Forecastle", "H20-6604-C", 1, {12}, D1},
      {"epirb",
       "EPIRB 406 MHz",
       "Compass deck",
       "EP406-22-01937",
       1,
       {-200, -900, 700, -5},
       {false, false, true, true},
       "ok",
       "HEX ID registered with the flag"},
      {"sart", "SART", "Bridge, port and starboard", "ST9-1180 / ST9-1181", 2, {900}, D1},
      {"vhf", "GMDSS portable VHF", "Bridge", "VHF-3301..3303", 3, {450}, D1},
      {"lifejacket",
       "Lifejackets (adult)",
       "Cabins, bridge, ECR, muster stations",
       "",
       26,
       {-29},
       L1},
      {"ljLight", "Lifejacket lights", "On lifejackets", "", 26, {500}, D1},
      {"immersion",
       "Immersion suits",
       "Cabins and muster stations",
       "",
       22,
       {-29, -1060},
       {false, false},
       "ok",
       "Suits supplied 2021"},
      {"lifeboat",
       "Lifeboat No.1 (totally enclosed, 30 persons)",
       "Starboard, boat deck",
       "LB-30-2207",
       1,
       {-200, -700, -400, -400, 220},
       {false, false, false, false, true}},
      {"lifeboat",
       "Lifeboat No.2 (totally enclosed, 30 persons)",
       "Port, boat deck",
       "LB-30-2208",
       1,
       {-200, -700, -400, -400, 220},
       {false, false, false, false, true},
       "defect",
       "Davit limit switch sticking - reported to C/E, spare ordered (REQ-2611-014)"},
      {"rescueboat",
       "Rescue boat (rigid, 6 persons)",
       "Starboard aft",
       "RB-6-0912",
       1,
       {-200, -700, -500, -500},
       {false, false, false, false}},
      {"lifebuoy",
       "Lifebuoys with lights / smoke signals",
       "Bridge wings, poop, main deck",
       "",
       8,
       {600, 150},
       {true, true}},
      {"lta", "Line-throwing appliance (4 rockets)", "Bridge", "LTA-4-2290", 1, {40}, D1},
      {"pyro", "Rocket parachute flares", "Bridge", "", 12, {85}, D1},
      {"extPortable",
       "Portable fire extinguishers (CO2, dry powder, foam)",
       "Accommodation, engine room, deck",
       "",
       46,
       {-170, -1000, -2500},
       {false, false, false},
       "ok",
       "Serviced by shore company at Singapore"},
      {"extSemi",
       "Foam applicator 45 L",
       "Engine room",
       "FA45-0031",
       1,
       {-170, -2500},
       {false, false}},
      {"scba",
       "SCBA sets with 4 spare cylinders",
       "Fire stations No.1 and No.2",
       "SCBA-6.8L",
       2,
       {-170, -1700},
       {false, false}},
      {"eebd", "EEBD", "Engine room, accommodation", "", 6, {-170, 2000}, {false, true}},
      {"co2",
       "Fixed CO2 system, engine room (52 x 45 kg)",
       "CO2 room, upper deck aft",
       "",
       52,
       {-170, -560, -2600, -2600},
       {false, false, false, false}},
      {"hoses",
       "Fire hoses with nozzles",
       "Hydrants, deck and accommodation",
       "",
       18,
       {-60, -300},
       {false, false}},
      {"detection",
       "Fire detection system (addressable)",
       "Fire control station",
       "FD-2400",
       1,
       {-170},
       L1},
      {"med",
       "Ceftriaxone 1 g injection (10 vials)",
       "Hospital, medicine chest",
       "Lot C-2240",
       10,
       {25},
       D1},
      {"med",
       "Adrenaline 1 mg/ml ampoules",
       "Hospital, medicine chest",
       "Lot A-1187",
       10,
       {190},
       D1},
      {"aed", "Defibrillator (AED)", "Hospital", "AED-1129", 1, {210, 800}, {true, true}},
  };
  for (const ItemSeed& s : items) {
    LSAItem it = newLSAItem(s.tpl);
    // An item whose template yields no tasks is logged but still stored, without any dates.
    if (it.tasks.empty()) logf("demo: LSA template {}: none", s.tpl);
    it.name = s.name;
    it.location = s.location;
    it.serial = s.serial;
    it.qty = s.qty;
    it.status = s.status;
    it.notes = s.notes;
    // Stops at the shorter of the two lists; template tasks beyond the seeded dates keep what
    // newLSAItem gave them. The flag picks which of the two fields of a task receives the date.
    for (size_t i = 0; i < s.dates.size() && i < it.tasks.size(); i++)
      (s.due[i] ? it.tasks[i].due : it.tasks[i].last) = D(s.dates[i]);
    lsa.putItem(std::move(it));
  }

  const std::string by = signature(crew, cid(4));
  const auto addLog = [&lsa](LSALog log) {
    // The text is built before the move, because kind and date can no longer be relied on once the
    // log has been handed over.
    const std::string what = fmt::format("LSA {} inspection {}", log.kind, log.date);
    if (auto st = lsa.addLog(std::move(log)); !st) refused(what, st.error());
  };
  for (int n : {28, 21, 14, 7}) {
    LSALog log{.kind = "weekly", .date = D(-n), .by = by};
    // Every check starts as "ok" and the special weeks then overwrite single results, so this loop
    // has to come before them.
    for (const LSACheck& c : lsa.weekly) log.res[c.id] = "ok";
    if (n == 14) {
      log.res["w3"] = "na";
      log.remarks = "Lifeboats not moved: in port, cargo operations alongside.";
    }
    // Matches the "defect" status and note of Lifeboat No.2 in the item table; change both
    // together.
    if (n == 7) {
      log.res["w1"] = "defect";
      log.notes["w1"] = "Lifeboat No.2 davit limit switch sticking - reported to C/E";
    }
    addLog(std::move(log));
  }
  // The inspection 29 days ago falls on the same day as the last-done date of the lifejackets and
  // immersion suits above.
  for (int n : {60, 29}) {
    LSALog log{.kind = "monthly",
               .date = D(-n),
               .by = by,
               .remarks = "All items complete and in good order. Entered in the deck log."};
    for (const LSACheck& c : lsa.monthly) log.res[c.id] = "ok";
    addLog(std::move(log));
  }
}

// One row of the drill history. Rows may stop before mark, which then stays false and leaves the
// hours of rest untouched by that drill.
struct DrillSeed {
  std::string_view kind;
  int day;
  std::string_view time;
  int min;
  // Owned strings rather than views, because signature and scenario return temporaries that a view
  // would outlive.
  std::string place, lead, scenario;
  std::vector<std::string> att;
  // Crew id to the reason for absence.
  std::map<std::string, std::string> abs;
  std::string equipment, lessons, actions;
  bool mark = false;
};

void seedDrills(App& a, safetyData& sd, const std::string& today) {
  const std::vector<CrewMember>& crew = crewOf(a).crew;
  const std::string atSea = "At sea, Indian Ocean, en route Richards Bay - Singapore";
  const std::string master = signature(crew, cid(1)), co = signature(crew, cid(2));
  const std::string second = signature(crew, cid(3)), ce = signature(crew, cid(5));
  // Holds the same two ids that the allBut lists of the latest fire and abandon drills leave out,
  // so attendance and absences together cover the whole crew. Change both sides together.
  const std::map<std::string, std::string> onWatch = {{cid(2), "On watch (bridge)"},
                                                      {cid(10), "On watch (bridge)"}};
  // Drills held on one day follow each other without overlap: 18:00 plus 45 minutes gives the
  // 18:45 start, and 10:00 plus 40 minutes gives 10:40. Some rows list just the participants and
  // give no reasons for the others.
  const std::vector<DrillSeed> drills = {
      {"fire", -3, "18:00", 45, atSea, master, scenario("fire", 0), allBut(crew, ids({2, 10})),
       onWatch,
       "Breathing apparatus (2 SCBA sets), fire-fighter's outfits, portable extinguishers, fire "
       "hose with nozzle, fire blanket, portable radios",
       "Crew mustered within 4 minutes. One SCBA spare cylinder found at 240 bar instead of 300 "
       "bar and replaced.",
       "Recharge the spare SCBA cylinder; extra donning practice for the fire party.", true},
      {"abandon", -3, "18:45", 45, atSea, master, scenario("abandon", 0),
       allBut(crew, ids({2, 10})), onWatch,
       "Lifejackets, immersion suits, lifeboat No.1, portable VHF radios",
       "Some crew needed help with the immersion-suit zips. Lifeboat engine started at the first "
       "attempt.",
       "Immersion-suit familiarisation for new crew members.", true},
      {"mob",
       -6,
       "19:30",
       40,
       atSea,
       second,
       "Dummy thrown over the starboard side. Williamson turn, lookouts posted, dummy recovered by "
       "the rescue boat.",
       ids({1, 3, 4, 9, 11, 12, 13}),
       {},
       "Lifebuoy with light and smoke signal, rescue boat",
       "Williamson turn completed and dummy recovered in 11 minutes.",
       ""},
      {"steering",
       -15,
       "10:00",
       30,
       "Richards Bay, berth 704",
       ce,
       scenario("steering", 0),
       ids({1, 2, 3, 4, 5, 6, 8, 12}),
       {},
       "Sound-powered telephone, steering gear local control",
       "Steering changeover completed in 40 seconds.",
       ""},
      {"fire",
       -33,
       "10:00",
       40,
       "At sea, en route to Richards Bay",
       master,
       scenario("fire", 1),
       allBut(crew, {}),
       {},
       "Fire blanket, CO2 extinguisher, portable radios",
       "Galley fuel and power isolated within 2 minutes.",
       "Replace the galley fire blanket holder."},
      {"abandon",
       -33,
       "10:40",
       35,
       "At sea, en route to Richards Bay",
       master,
       scenario("abandon", 1),
       allBut(crew, {}),
       {},
       "Lifejackets, EPIRB, SART, portable VHF",
       "Headcount at the muster stations completed in 5 minutes.",
       ""},
      {"enclosed",
       -55,
       "14:00",
       60,
       "At sea",
       co,
       scenario("enclosed", 0),
       ids({1, 2, 3, 4, 9, 10, 11, 12, 13, 6, 7}),
       {},
       "SCBA sets, gas detector, rescue tripod, stretcher",
       "Atmosphere tested before entry; casualty recovered in 14 minutes.",
       "Add a second gas detector to the rescue kit."},
      {"lifeboat",
       -80,
       "09:30",
       70,
       "Anchorage, sheltered water",
       co,
       "Lifeboat No.1 lowered with its operating crew, released, manoeuvred for 20 minutes, "
       "recovered and secured.",
       ids({2, 4, 9, 10, 11, 7}),
       {},
       "Lifeboat No.1, davit, on-load release gear",
       "On-load release gear reset checked and correct.",
       ""},
      {"rescue",
       -40,
       "15:00",
       45,
       "Anchorage",
       second,
       scenario("rescue", 0),
       ids({3, 9, 11, 13}),
       {},
       "Rescue boat, portable VHF, lifebuoy",
       "Boat launched and recovered in 18 minutes.",
       ""},
      {"security",
       -95,
       "11:00",
       40,
       "Port",
       signature(crew, cid(1), " (SSO)"),
       scenario("security", 0),
       allBut(crew, {cid(17)}),
       {{cid(17), "Galley duties"}},
       "Portable radios, search checklists",
       "Ship search completed in 25 minutes.",
       ""},
      {"sopep",
       -60,
       "15:30",
       45,
       "At sea",
       co,
       scenario("sopep", 0),
       allBut(crew, ids({5, 14})),
       {},
       "SOPEP locker equipment, absorbent pads, scupper plugs",
       "Scuppers plugged within 3 minutes.",
       ""},
  };
  for (const DrillSeed& s : drills) {
    DrillRec rec{.type = std::string(s.kind),
                 .date = addDate(today, s.day),
                 .time = std::string(s.time),
                 .min = s.min,
                 .place = s.place,
                 .lead = s.lead,
                 .scenario = s.scenario,
                 .equipment = s.equipment,
                 .lessons = s.lessons,
                 .actions = s.actions,
                 .att = s.att,
                 .abs = s.abs,
                 .markRest = s.mark,
                 .tz = 360};
    // The record is passed without a move because its date and contents are still needed below.
    auto put = sd.drills.put(crew, rec);
    if (!put) {
      refused(fmt::format("drill {} {}", s.kind, rec.date), put.error());
      continue;
    }
    // Reached only for a drill the store accepted, so a refused one leaves no mark in the hours of
    // rest. The rest store has already been filled by seedRest at this point.
    if (rec.markRest) markDrill(sd.restStore, false, rec, sd.drills.recs);
  }
}

}  // namespace

// Replaces whatever safety data the app holds with newly seeded registers and saves them. Refused
// entries are only logged; the returned status is that of the save.
Status seedSafety(App& a, const Time& now) {
  auto fresh = std::make_unique<safetyData>();
  fresh->restStore.normalize();
  fresh->restRead = true;
  fresh->lsa.normalize();
  fresh->drills.normalize();
  // Installed before seeding, so the helpers that take the App run with the new registers in
  // place. The pointer is moved from here, which is why sd is taken from the holder.
  safetyHold(a).safety = std::move(fresh);
  safetyData& sd = *safetyHold(a).safety;
  // Worked out once and passed to all three seeders, so their relative dates agree even if
  // midnight passes meanwhile. The offset of 360 is the same one the drill records carry as tz.
  const std::string today = formatDate(now.in(360));
  // Rest days come first because the marked drills are applied to the rest store afterwards.
  seedRest(a, sd.restStore, today);
  seedLSA(crewOf(a).crew, sd.lsa, today);
  seedDrills(a, sd, today);
  return saveSafety(a, {"rest.json", "lsa.json", "drills.json"});
}

}  // namespace brinmar
