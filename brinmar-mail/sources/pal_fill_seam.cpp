// Seam: the PAL4 noon-log fill replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: the PAL4 form-fill route is not built yet.
void palFillRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
