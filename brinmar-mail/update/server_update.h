#pragma once
// The update, guide and support routes, registered at their places in the table.

#include "core/routes.h"

namespace brinmar {

void guidesRoutes(RouteCtx& s, const ApiRoute& apiRoute);   // server_guides.cpp
void updateRoutes(RouteCtx& s, const ApiRoute& apiRoute);   // server_update.cpp
void supportRoutes(RouteCtx& s, const ApiRoute& apiRoute);  // server_support.cpp

}  // namespace brinmar
