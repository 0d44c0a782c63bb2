#pragma once
// The voyage routes: port calls and certificates, weather, statements of facts, the report
// auto-fill.

#include "core/routes.h"

namespace brinmar {

void voyageRoutes(RouteCtx& s, const ApiRoute& apiRoute);  // server_voyage.cpp
void wxRoutes(RouteCtx& s, const ApiRoute& apiRoute);      // server_wx.cpp
// /api/sof … /api/sof/export, registered after the fuel routes (server_sof.cpp).
void sofRoutes(RouteCtx& s, const ApiRoute& apiRoute);
// /api/report/auto, registered after the statement-of-facts routes (server_autofill.cpp).
void reportAutoRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
