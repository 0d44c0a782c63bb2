#pragma once
// The safety registers of the application state: hours of rest (rest.json), appliances
// (lsa.json) and drills (drills.json) in one record, loaded lazily and saved file by file.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/reminder.h"
#include "platform/json.h"
#include "platform/result.h"
#include "safety/drills.h"
#include "safety/lsa.h"
#include "safety/rest.h"

namespace brinmar {

struct App;

// SafetyHold::safety: none until the first loadSafety.
struct safetyData {
  RestStore restStore;  // read through restOf, which reads rest.json on its first use
  bool restRead = false;
  LSAStore lsa;
  DrillStore drills;
};

// Reads lsa.json and drills.json into a new record with its defaults (normalised drill store,
// the LSA checklists and dueSoon) and installs it in safetyHold(a).safety, the rest store to be
// read on its first use; never fails. A missing file gives the defaults and is not written. The
// caller holds a.mu (or start-up runs).
void loadSafety(App& a);
// safetyHold(a).safety, loaded first when absent (once, under safetyHold(a).safetyLoad). The caller
// holds a.mu.
safetyData& safetyOf(App& a);
// The rest store, rest.json read first when it was not (under safetyHold(a).safetyLoad): its days
// before the first of the month two months back are left in the file. The caller holds a.mu.
RestStore& restOf(App& a);
// Writes the named stores ("rest.json", "lsa.json", "drills.json"; other names are skipped),
// in the order given, the days left in rest.json copied as they lie there. Every failure is logged
// "save <name>: <error>" and the loop goes on; the first failure is returned. Memory keeps the
// change either way. The caller holds a.mu.
[[nodiscard]] Status saveSafety(App& a, const std::vector<std::string_view>& names);
// Replaces the safety registers by new ones with their defaults and saves the three files;
// fails as the first failed save. The caller holds a.mu.
[[nodiscard]] Status resetSafety(App& a);
// Replaces the safety registers by the demo ship's, dated from `now` (the ship's day at UTC+6),
// and saves the three files; needs the demo crew list in crewOf(a).crew. Each entry a register
// refuses is logged ("demo: …") and left out. Fails as the first failed save. The caller holds a.mu
// (or start-up runs).
[[nodiscard]] Status seedSafety(App& a, const Time& now);
// Records a change of the ship's clock from `oldTz` to `newTz` (minutes east of UTC) in the
// rest store and saves rest.json unless nothing changed. The caller holds a.mu.
void restClockFromTZ(App& a, int oldTz, int newTz);
// Today's date (YYYY-MM-DD) in the ship's zone of the profile. The caller holds a.mu.
std::string shipToday(const App& a);

// The safety card of the Today screen and the source of the safety reminders.
struct safetySum {
  bool restOn = false;                   // some rest day lies in the last 15 days
  std::vector<std::string> restMissing;  // crew without a day for yesterday (restOn only)
  int restNC = 0;                        // unexcused issues of the last 7 days
  std::vector<std::string> restNCNames;  // crew-list order
  std::string restNCDate;                // the latest such issue's date
  std::string yesterday;
  int lsaItems = 0, lsaOverdue = 0, lsaDue = 0;  // items; overdue and due tasks
  std::string lsaFirst, lsaFirstDue;  // the first item of the due list when overdue or due
  int lsaDefect = 0;
  InspState weekly, monthly;
  std::vector<std::string> drillOver;  // kind keys in plan order
  std::string drillNext;
  int drillNextIn = 0;
  int drillRecs = 0;
  bool rule25 = false;
  int rule25n = 0, rule25of = 0;
  bool departed = false;  // a departure report in the last 24 hours
};
BRINMAR_JSON(safetySum, restOn, restMissing, restNC, restNCNames, restNCDate, yesterday, lsaItems,
             lsaOverdue, lsaDue, lsaFirst, lsaFirstDue, lsaDefect, weekly, monthly, drillOver,
             drillNext, drillNextIn, drillRecs, rule25, rule25n, rule25of, departed)

// The summary for the ship's today. The caller holds a.mu.
safetySum safetySummary(App& a);
// Hands each reminder of the summary to `admit`, in table order: rest:miss, rest:nc,
// lsa:over, the overdue inspections, drill:over, drill:25. The caller holds a.mu.
void safetyReminders(App& a, const safetySum& sum, const std::function<void(Reminder)>& admit);

// Where the assembled App keeps the safety registers; reached through safetyOf.
struct SafetyHold {
  std::unique_ptr<safetyData> safety;  // none until its first use (safetyOf) or a seeding
  std::mutex safetyLoad;               // the first load of safety; inside mu
};
SafetyHold& safetyHold(App& a);

}  // namespace brinmar
