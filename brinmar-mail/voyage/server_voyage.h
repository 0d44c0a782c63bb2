#pragma once
// The voyage routes: port calls and certificates, weather, statements of facts.

#include "core/routes.h"

namespace brinmar {

void voyageRoutes(RouteCtx& s, const ApiRoute& apiRoute);  // server_voyage.cpp
void wxRoutes(RouteCtx& s, const ApiRoute& apiRoute);      // server_wx.cpp
// /api/sof … /api/sof/export, registered after the fuel routes (server_sof.cpp).
void sofRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
