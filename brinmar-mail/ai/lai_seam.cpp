// Seam: the local AI engine replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the local AI routes are not built yet.
void laiRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
