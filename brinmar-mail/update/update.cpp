#include "update/update.h"

namespace brinmar {

std::string updAvailable() { return {}; }

}  // namespace brinmar
