// Seam: the attachments workshop replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the attachments workshop routes are not built yet.
void attachRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
