#include "shell/routes.h"

namespace brinmar {

// Seam: the mail action and profile routes are not built yet.
void mailRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
