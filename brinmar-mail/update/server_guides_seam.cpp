// Seam: the guides subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the guides routes are not built yet.
void guidesRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
