#pragma once
// The edit routes of the attachments workshop (rename, PDF pages, image turns and crops,
// outside programs), registered after the working-set routes.

#include "shell/routes.h"

namespace brinmar {

// Seam: registers nothing.
void attEditRoutes(server& s, const ApiRoute& apiRoute);

}  // namespace brinmar
