#pragma once
// The attachments workshop's routes: the working set, then the edits (attEditRoutes).

#include "core/routes.h"

namespace brinmar {

void attachRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
