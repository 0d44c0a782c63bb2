#pragma once
// The documents module's clock: the system time in UTC, frozen only in sample mode.

#include <string_view>

#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

using brinmar::Result;
using brinmar::Time;

// The module clock, UTC: frozen only in sample mode.
Time now();
// Freezes the clock at t (kept in UTC); the zero time unfreezes it.
void setClock(Time t);
bool clockIsFrozen();
// Reads "2025-03-14T09:30:05+03:00", the same without seconds, "…T09:30Z", "…T09:30",
// "2025-03-14 09:30" and "2025-03-14" (no zone means UTC). Fails with `bad time "…"`.
[[nodiscard]] Result<Time> parseClock(std::string_view text);

}  // namespace brinmar::docs
