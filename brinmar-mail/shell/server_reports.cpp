#include "shell/routes.h"

namespace brinmar {

// Seam: the report and template routes are not built yet.
void reportRoutes(server&, const ApiRoute&) {}

// Seam: the reminder route are not built yet.
void reminderRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
