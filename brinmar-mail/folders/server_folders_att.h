#pragma once
// The attachments workshop's route for the certificates' scans, which are taken only from
// inside the data folder (the folders' path rule).

#include "core/routes.h"

namespace brinmar {

// Registered right after the working-set routes (attachRoutes), before the crew list's
// (crewAttRoutes).
void folderAttRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
