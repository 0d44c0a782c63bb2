#pragma once
// The shell's own registration functions of the route table, called by server::handler in
// their places among the subsystems' ones (each declared in its own folder), and the handlers
// of the page mux that are not API routes.

#include "core/routes.h"
#include "platform/mux.h"

namespace brinmar {

struct server;

// Core routes (shell/server_*.cpp).
void stateRoutes(RouteCtx& s, const ApiRoute& apiRoute);     // /api/ping … /api/tasks
void mailRoutes(RouteCtx& s, const ApiRoute& apiRoute);      // /api/open … /api/profile/tz
void exportRoutes(RouteCtx& s, const ApiRoute& apiRoute);    // /api/export, /api/import
void reportRoutes(RouteCtx& s, const ApiRoute& apiRoute);    // /api/report/new … /api/templates
void inboxRoutes(RouteCtx& s, const ApiRoute& apiRoute);     // /api/inbox/import, /api/inbox/files
void reminderRoutes(RouteCtx& s, const ApiRoute& apiRoute);  // /api/reminders
void healthRoutes(RouteCtx& s, const ApiRoute& apiRoute);    // /api/health … /api/openfolder
void handoverRoutes(RouteCtx& s, const ApiRoute& apiRoute);  // /api/handover … /api/mock/set
void uiRoutes(RouteCtx& s, const ApiRoute& apiRoute);        // prefs, status, find

// The static pages at "/" (shell/pages.cpp).
Handler pageHandler(server& s);
// The focus route of the outer mux (shell/), checking the token itself. Seam:
// 403 without the token, else "ok".
Handler focusHandler(server& s);

}  // namespace brinmar
