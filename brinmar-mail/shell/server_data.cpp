#include "shell/routes.h"

namespace brinmar {

// Seam: the settings export and import are not built yet.
void exportRoutes(server&, const ApiRoute&) {}

// Seam: the mail-file import are not built yet.
void inboxRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
