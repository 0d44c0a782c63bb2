// Seam: the automatic set-up subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the automatic set-up routes are not built yet.
void autoRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
