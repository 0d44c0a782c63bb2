#pragma once
// The AI feature's own routes, which aiRoutes registers beside the mail routes.

#include "shell/routes.h"

namespace brinmar {

// /api/ai, /api/ai/config, /api/ai/server, /api/ai/test, /api/ai/run.
void aiOwnRoutes(server& s, const ApiRoute& apiRoute);
// /api/mt, /api/mt/download, /api/mt/remove, /api/mt/export, /api/mt/import.
void mtRoutes(server& s, const ApiRoute& apiRoute);

}  // namespace brinmar
