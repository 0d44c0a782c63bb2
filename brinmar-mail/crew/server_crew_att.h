#pragma once
// The attachments workshop's route for the crew list.

#include "core/routes.h"

namespace brinmar {

// Registered after the certificates' route (folderAttRoutes) and before the set's edits
// (attEditRoutes).
void crewAttRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
