#include "shell/routes.h"

namespace brinmar {

// Seam: the automatic set-up routes are not built yet.
void autoRoutes(server&, const ApiRoute&) {}

// Seam: the attention feed routes are not built yet.
void newsRoutes(server&, const ApiRoute&) {}

// Seam: the automatic documents routes are not built yet.
void autodocsRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
