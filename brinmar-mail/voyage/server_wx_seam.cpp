// Seam: the weather subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the weather routes are not built yet.
void wxRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
