#pragma once
// The program's one clock (freezable for demo and sample mode), the ship's fixed
// time zones, address-list cleaning and byte-size text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The frozen instant (with the zone it was parsed with) when the clock is frozen,
// else the system time in UTC. Every stored or shown instant comes from here.
Time now();
// Freezes the clock at `t`; the zero time unfreezes it.
void setClock(const Time& t);
bool clockIsFrozen();

// A fixed zone: offset in minutes east of UTC (no daylight saving), named by tzLabel.
struct Zone {
  int offsetMin = 0;
  std::string name = "UTC";
};
Zone tzLoc(int minutes);
// "UTC", "UTC+3", "UTC-6", "UTC+5:30", "UTC-0:30".
std::string tzLabel(int minutes);

// An e-mail address anywhere in a text.
extern const Regex addrRe;

// Every address found in `text`, left to right, through cleanAddrs.
std::vector<std::string> splitAddrs(std::string_view text);
// Each element trimmed; "Name <a@b>" and other single mailboxes reduced to the bare
// address, anything else kept as typed; empties dropped; duplicates (ignoring case)
// dropped, the first kept. Never fails; may be empty.
std::vector<std::string> cleanAddrs(const std::vector<std::string>& list);
// The lower-cased text after the last "@"; empty without one.
std::string domainOf(std::string_view addr);

}  // namespace brinmar
