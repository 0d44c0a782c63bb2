// Seam: the voyage subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the port-call, certificate and crew routes are not built yet.
void voyageRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
