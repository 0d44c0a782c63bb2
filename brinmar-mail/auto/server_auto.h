#pragma once
// The automatic set-up's routes, registered in this order at their places in the table.

#include "core/routes.h"

namespace brinmar {

void autoRoutes(RouteCtx& s, const ApiRoute& apiRoute);      // server_auto.cpp
void newsRoutes(RouteCtx& s, const ApiRoute& apiRoute);      // server_news.cpp
void autodocsRoutes(RouteCtx& s, const ApiRoute& apiRoute);  // server_autodocs.cpp

}  // namespace brinmar
