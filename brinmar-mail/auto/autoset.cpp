#include "auto/autoset.h"

namespace brinmar {

bool autoApply(App&) { return false; }

}  // namespace brinmar
