#include "update/update.h"

namespace brinmar {

std::string updAvailable() { return {}; }

UpdSnap updSnapshot() { return {}; }

}  // namespace brinmar
