#include "shell/routes.h"

namespace brinmar {

// Seam: the AI and translation routes are not built yet.
void aiRoutes(server&, const ApiRoute&) {}

// Seam: the local AI routes are not built yet.
void laiRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
