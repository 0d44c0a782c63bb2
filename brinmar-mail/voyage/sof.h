#pragma once
// Statement of facts: the duration text of its time summary.

#include <string>

#include "platform/time.h"

namespace brinmar {

// The duration rounded to whole minutes (a half minute up), without its sign:
// "%d h %02d min" below a day, "%d d %02d h %02d min" from a day on.
std::string sofDuration(Micros d);

}  // namespace brinmar
