#pragma once
// The program's one clock (freezable for demo and sample mode) and the ship's fixed time zones.

#include <string>

#include "platform/clock.h"
#include "platform/time.h"

namespace brinmar {

// The frozen instant (with the zone it was parsed with) when the clock is frozen,
// else the system time in UTC. Every stored or shown instant comes from here.
Time now();
// Freezes the clock at `t`; the zero time unfreezes it.
void setClock(const Time& t);
bool clockIsFrozen();
// `t` in the clock's zone: as given when the clock is frozen or `t` carries an offset, else in
// the PC's zone (localOffsetMin), since the running clock reads UTC.
Time clockLocal(const Time& t);
// Midnight UTC of clockLocal(t)'s calendar date: the day every "today" of the program counts
// from.
Time clockToday(const Time& t);

// A fixed zone: offset in minutes east of UTC (no daylight saving), named by tzLabel.
struct Zone {
  int offsetMin = 0;
  std::string name = "UTC";
};
Zone tzLoc(int minutes);
// "UTC", "UTC+3", "UTC-6", "UTC+5:30", "UTC-0:30".
std::string tzLabel(int minutes);

}  // namespace brinmar
