// Seam: the web-sources subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the web-source routes are not built yet.
void sourcesRoutes(server&, const ApiRoute&) {}

// Seam: the learning and collection routes are not built yet.
void sourcesLearnRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
