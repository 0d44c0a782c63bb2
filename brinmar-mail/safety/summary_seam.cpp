// Seam: the safety summary and its reminders replace this file.

#include "safety/safety.h"

namespace brinmar {

void safetyReminders(App&, const std::function<void(Reminder)>&) {}

Json safetySummary(App&) { return nullptr; }

}  // namespace brinmar
