// Seam: the support subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the support routes are not built yet.
void supportRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
