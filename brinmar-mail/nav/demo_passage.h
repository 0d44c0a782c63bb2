#pragma once
// The demo passage day by day, along the simulator's track.

#include <vector>

#include "core/demo.h"
#include "platform/time.h"

namespace brinmar {

// Every noon from the first after the departure to yesterday's, oldest first. The last three
// are the first three passage points; the reports, the fuel log and the position log agree.
std::vector<DemoDay> demoPassage(const Time& now);

}  // namespace brinmar
