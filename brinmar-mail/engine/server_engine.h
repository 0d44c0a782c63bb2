#pragma once
// The engine room's routes.

#include "core/routes.h"

namespace brinmar {

void engineRoutes(RouteCtx& s, const ApiRoute& apiRoute);
// /api/nav/overview, registered right after navRoutes (server_fuel.cpp).
void navOverviewRoutes(RouteCtx& s, const ApiRoute& apiRoute);
// /api/fuel/days … .xlsx, registered right after navOverviewRoutes (server_fuel.cpp).
void fuelRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
