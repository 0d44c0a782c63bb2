// Seam: the portal learning and collection work replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the learning and collection routes are not built yet.
void sourcesLearnRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
