#include "shell/routes.h"

namespace brinmar {

// Seam: the handover, search and sample-mailbox routes are not built yet.
void handoverRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
