// Seam: the PAL4 subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the PAL4 routes are not built yet.
void palRoutes(server&, const ApiRoute&) {}

// Seam: the PAL4 form-fill route are not built yet.
void palFillRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
