#pragma once
// The registration functions of the route table, called by server::handler in
// this order, and the handlers of the page mux that are not API routes. Each
// feature defines its function in its own folder; until it lands the function
// is a seam that registers nothing.

#include <httplib.h>

#include <functional>
#include <string>

#include "platform/mux.h"

namespace brinmar {

struct server;

// The route-registering function every registration function receives:
// apiRoute("/api/x", handler) registers the path with the route wrapper around it.
using ApiRoute = std::function<void(const std::string& path, Handler h)>;

// Core routes (shell/server_*.cpp).
void stateRoutes(server& s, const ApiRoute& apiRoute);     // /api/ping … /api/tasks
void mailRoutes(server& s, const ApiRoute& apiRoute);      // /api/open … /api/profile/tz
void exportRoutes(server& s, const ApiRoute& apiRoute);    // /api/export, /api/import
void reportRoutes(server& s, const ApiRoute& apiRoute);    // /api/report/new … /api/templates
void inboxRoutes(server& s, const ApiRoute& apiRoute);     // /api/inbox/import, /api/inbox/files
void reminderRoutes(server& s, const ApiRoute& apiRoute);  // /api/reminders
void healthRoutes(server& s, const ApiRoute& apiRoute);    // /api/health … /api/openfolder
void handoverRoutes(server& s, const ApiRoute& apiRoute);  // /api/handover … /api/mock/set

// Feature routes, each in its subsystem's folder.
void attachRoutes(server& s, const ApiRoute& apiRoute);        // mailwork/
void guidesRoutes(server& s, const ApiRoute& apiRoute);        // update/
void voyageRoutes(server& s, const ApiRoute& apiRoute);        // voyage/
void uiRoutes(server& s, const ApiRoute& apiRoute);            // shell/ (prefs, status, find)
void autoRoutes(server& s, const ApiRoute& apiRoute);          // auto/
void newsRoutes(server& s, const ApiRoute& apiRoute);          // auto/
void autodocsRoutes(server& s, const ApiRoute& apiRoute);      // auto/
void sourcesRoutes(server& s, const ApiRoute& apiRoute);       // sources/
void sourcesLearnRoutes(server& s, const ApiRoute& apiRoute);  // sources/
void folderRoutes(server& s, const ApiRoute& apiRoute);        // folders/
void aiRoutes(server& s, const ApiRoute& apiRoute);            // ai/
void updateRoutes(server& s, const ApiRoute& apiRoute);        // update/
void safetyRoutes(server& s, const ApiRoute& apiRoute);        // safety/
void engineRoutes(server& s, const ApiRoute& apiRoute);        // engine/
void navRoutes(server& s, const ApiRoute& apiRoute);           // nav/
void wxRoutes(server& s, const ApiRoute& apiRoute);            // voyage/
void palRoutes(server& s, const ApiRoute& apiRoute);           // sources/
void palFillRoutes(server& s, const ApiRoute& apiRoute);       // sources/
void laiRoutes(server& s, const ApiRoute& apiRoute);           // ai/
void supportRoutes(server& s, const ApiRoute& apiRoute);       // update/

// Registered by navRoutes: the ship-LAN peer routes at their place among its own, then after
// them, in this order, the fuel and the statement-of-facts routes.
void peerRoutes(server& s, const ApiRoute& apiRoute);  // nav/: /api/nav/peer … /peer/test
void fuelRoutes(server& s, const ApiRoute& apiRoute);  // engine/: /api/fuel/days … .xlsx
void sofRoutes(server& s, const ApiRoute& apiRoute);   // voyage/: /api/sof … /api/sof/export

// Tests: one more registration function that server::handler calls last (an empty one: none).
// Set before the program serves; test-only programs under tests/ use it.
void setTestRoutes(std::function<void(server&, const ApiRoute&)> f);

// The static pages at "/" (shell/pages.cpp).
Handler pageHandler(server& s);
// The translation engine and pack files below "/mt/" (ai/), reached only with a
// loopback Host and GET or HEAD (ai/mt.cpp).
void mtServe(server& s, const httplib::Request& req, httplib::Response& res);
// The focus route of the outer mux (shell/), checking the token itself. Seam:
// 403 without the token, else "ok".
Handler focusHandler(server& s);

}  // namespace brinmar
