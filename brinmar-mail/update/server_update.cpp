#include "shell/routes.h"

namespace brinmar {

// Seam: the self-update routes are not built yet.
void updateRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
