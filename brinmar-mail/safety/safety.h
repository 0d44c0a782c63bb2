#pragma once
// The safety registers of the application state: hours of rest (rest.json), appliances
// (lsa.json) and drills (drills.json) in one record, loaded lazily and saved file by file.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/tasks.h"
#include "platform/json.h"
#include "platform/result.h"
#include "safety/drills.h"
#include "safety/lsa.h"
#include "safety/rest.h"

namespace brinmar {

struct App;

// App::safety: none until the first loadSafety.
struct safetyData {
  RestStore rest;
  LSAStore lsa;
  DrillStore drills;
};

// Reads the three files into a new record with its defaults (normalised rest and drill
// stores, the LSA checklists and dueSoon) and installs it in a.safety; never fails. A missing
// file gives the defaults and is not written. The caller holds a.mu (or start-up runs).
void loadSafety(App& a);
// a.safety, loaded first when absent. The caller holds a.mu.
safetyData& safetyOf(App& a);
// Writes the named stores ("rest.json", "lsa.json", "drills.json"; other names are skipped),
// in the order given. Every failure is logged "save <name>: <error>" and the loop goes on; the
// first failure is returned. Memory keeps the change either way. The caller holds a.mu.
[[nodiscard]] Status saveSafety(App& a, const std::vector<std::string_view>& names);
// Replaces the safety registers by new ones with their defaults and saves the three files. The
// caller holds a.mu.
void resetSafety(App& a);
// Records a change of the ship's clock from `oldTz` to `newTz` (minutes east of UTC) in the
// rest store and saves rest.json unless nothing changed. The caller holds a.mu.
void restClockFromTZ(App& a, int oldTz, int newTz);
// Today's date (YYYY-MM-DD) in the ship's zone of the profile. The caller holds a.mu.
std::string shipToday(const App& a);

// Hands each reminder of the safety registers to `admit`. The caller holds a.mu.
// Seam: none.
void safetyReminders(App& a, const std::function<void(Reminder)>& admit);
// The safety card of the Today screen. The caller holds a.mu. Seam: null.
Json safetySummary(App& a);

}  // namespace brinmar
