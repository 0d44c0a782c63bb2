#include "safety/safety.h"

namespace brinmar {

void loadSafety(App&) {}

}  // namespace brinmar
