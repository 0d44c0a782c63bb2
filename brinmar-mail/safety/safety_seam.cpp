// Seam: the safety subsystem replaces this file.

#include "safety/safety.h"

namespace brinmar {

void loadSafety(App&) {}

void resetSafety(App&) {}

void safetyReminders(App&, const std::function<void(Reminder)>&) {}

Json safetySummary(App&) { return nullptr; }

void restClockFromTZ(App&, int, int) {}

}  // namespace brinmar
