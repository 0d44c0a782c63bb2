#pragma once
// The PC's live time zone, noticed also when the user changes it while the program runs.

#include <chrono>
#include <functional>
#include <string>

namespace brinmar {

struct LocalZone {
  int offsetMin = 0;  // east of UTC
  std::string abbr;   // the zone's current abbreviation ("CET", "+03")
};

// The system's zone now (TZ, else /etc/localtime, re-read), worked out at most every 30 s
// and cached in between. Thread-safe.
LocalZone liveLocal();

// liveLocal's offset in minutes east of UTC.
int localOffsetMin();

// Tests: the clock the cache's 30 s are measured on (nullptr: the steady clock). Drops the
// cache.
void setZoneClock(std::function<std::chrono::steady_clock::time_point()> now);

}  // namespace brinmar
