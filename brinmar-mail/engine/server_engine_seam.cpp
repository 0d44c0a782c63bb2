// Seam: the engine-room subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the engine-room routes are not built yet.
void engineRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
