// Seam: the safety subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the safety routes are not built yet.
void safetyRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
