#include "shell/routes.h"

namespace brinmar {

// Seam: the mail health and diagnostics routes are not built yet.
void healthRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
