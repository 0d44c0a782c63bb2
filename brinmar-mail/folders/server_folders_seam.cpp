// Seam: the ship-folder subsystem replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the ship-folder and date-check routes are not built yet.
void folderRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
