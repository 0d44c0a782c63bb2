#pragma once
// The AI routes: aiRoutes (the feature's own, the translation packs, then the AI work on the
// mail).

#include "core/routes.h"

namespace brinmar {

// aiOwnRoutes, mtRoutes, then /api/profile/lang … (server_ai.cpp).
void aiRoutes(RouteCtx& s, const ApiRoute& apiRoute);

// /api/ai, /api/ai/config, /api/ai/server, /api/ai/test, /api/ai/run.
void aiOwnRoutes(RouteCtx& s, const ApiRoute& apiRoute);
// /api/mt, /api/mt/download, /api/mt/remove, /api/mt/export, /api/mt/import.
void mtRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
