#pragma once
// The time-saved events (stats.json): what the program did for the user and the minutes
// and traffic it saved.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// One time-saved event.
struct StatEvent {
  Time t;
  std::string kind;   // "reply", "attachMail", "report.noon", …
  double min = 0;     // minutes saved
  int64_t bytes = 0;  // traffic saved; left out when 0
};
void to_json(Json& j, const StatEvent& e);
void from_json(const Json& j, StatEvent& e);

inline constexpr size_t kStatsMax = 5000;

// Appends a time-saved event at now (at most kStatsMax kept); saves stats.json. The caller
// holds a.mu.
void addStat(App& a, std::string_view kind, int64_t bytes, double minutes);

}  // namespace brinmar
