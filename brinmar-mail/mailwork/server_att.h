#pragma once
// The attachments workshop's routes: the working set (attachRoutes), then the certificates'
// scans (folderAttRoutes, folders/), the crew list (crewAttRoutes, crew/) and the edits
// (attEditRoutes), registered in that order; and what the other folders' workshop routes share.

#include <string>

#include "core/routes.h"
#include "mailwork/att.h"
#include "platform/result.h"

namespace brinmar {

void attachRoutes(RouteCtx& s, const ApiRoute& apiRoute);

// A failure that is no coded error of the program reaches the page as "error".
BErr attCoded(const BErr& e);
// Removes the folder of a copy that did not join the set.
void attDropCopy(const std::string& attDir, const AttFile& f);

}  // namespace brinmar
