#pragma once
// The AI feature's own routes, which aiRoutes registers beside the mail routes.

#include "shell/routes.h"

namespace brinmar {

// The AI and translation routes. Seam: only the AI state the page reads at start.
void aiOwnRoutes(server& s, const ApiRoute& apiRoute);

}  // namespace brinmar
