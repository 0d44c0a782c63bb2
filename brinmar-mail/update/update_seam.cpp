// Seam: the update subsystem replaces this file.

#include "update/update.h"

namespace brinmar {

std::string updAvailable() { return {}; }

UpdSnap updSnapshot() { return {}; }

void updCleanup() {}

void updLoop(std::stop_token) {}

}  // namespace brinmar
