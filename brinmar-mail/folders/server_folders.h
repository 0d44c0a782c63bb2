#pragma once
// The ship folders' routes.

#include "core/routes.h"

namespace brinmar {

void folderRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
