#pragma once
// The position routes.

#include "core/routes.h"

namespace brinmar {

// /api/nav/…, the peer routes among them (peerRoutes).
void navRoutes(RouteCtx& s, const ApiRoute& apiRoute);
// /api/nav/peer, /api/nav/peer/config and /api/nav/peer/test (peer_routes.cpp).
void peerRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
