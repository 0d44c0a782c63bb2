// Seam: the navigation subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the navigation routes are not built yet.
void navRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
