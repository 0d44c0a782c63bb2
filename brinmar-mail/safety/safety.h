#pragma once
// Safety registers of the application state (rest.json, lsa.json, drills.json).
// Seam: holds nothing yet.

#include <functional>

#include "core/tasks.h"

namespace brinmar {

struct App;

struct SafetyState {};

// Loads the safety registers into `a.safety`. Called once by newApp. Seam: nothing.
void loadSafety(App& a);

// Replaces the safety registers by new ones with their defaults and saves rest.json,
// lsa.json and drills.json. The caller holds a.mu. Seam: nothing.
void resetSafety(App& a);
// Hands each reminder of the safety registers to `admit`. The caller holds a.mu.
// Seam: none.
void safetyReminders(App& a, const std::function<void(Reminder)>& admit);

// Records a change of the ship's clock from `oldTz` to `newTz` (minutes east of UTC)
// in the hours-of-rest records. The caller holds a.mu. Seam: nothing.
void restClockFromTZ(App& a, int oldTz, int newTz);

// The safety card of the Today screen. The caller holds a.mu. Seam: null.
Json safetySummary(App& a);

}  // namespace brinmar
