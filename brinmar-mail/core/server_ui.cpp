#include "shell/routes.h"

namespace brinmar {

// Seam: the UI preferences, status and find routes are not built yet.
void uiRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
