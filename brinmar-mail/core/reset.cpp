#include "core/reset.h"

namespace brinmar {

void resetAll(App&) {}

}  // namespace brinmar
