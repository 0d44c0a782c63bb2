// Seam: the automatic documents subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the automatic documents routes are not built yet.
void autodocsRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
