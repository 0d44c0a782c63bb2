#pragma once
// The local engine's routes.

#include "core/routes.h"

namespace brinmar {

// The local engine's routes (server_lai.cpp).
void laiRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
