/*
 * Answers the sample-mode queries with constants: mode off, guard empty.
 */
#include "bridge/seams.h"

namespace brinmar {

bool mockMode() { return false; }

std::string mockKind() { return "outlook"; }

std::string mockGuard() { return {}; }

}  // namespace brinmar
