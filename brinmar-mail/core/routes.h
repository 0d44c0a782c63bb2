#pragma once
// The route table as the subsystems see it: the request context every handler reaches (the
// application, the token, the port, the documents module …) and the function that registers a
// route. Shell's server is the one context of a run; each subsystem declares its registration
// functions in its own folder and shell calls them in the table's order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "platform/http.h"
#include "platform/mux.h"

namespace brinmar {

namespace docs {
class Module;
}  // namespace docs
struct SrcState;  // sources/server_sources.h

// The route-registering function every registration function receives:
// apiRoute("/api/x", handler) registers the path with the route wrapper around it.
using ApiRoute = std::function<void(const std::string& path, Handler h)>;

// What a route handler reaches of the server it runs in. One per process, made by start-up
// once the listener is open.
struct RouteCtx {
  RouteCtx(const RouteCtx&) = delete;
  RouteCtx& operator=(const RouteCtx&) = delete;
  virtual ~RouteCtx() = default;

  App& a;
  const std::string token;  // 48 lower-case hex characters
  const int port;
  std::atomic<int64_t> lastPing{0};  // wallMillis of the last authorised API call
  std::atomic<int64_t> hits{0};      // authorised API calls since start
  const bool demo;
  std::shared_ptr<docs::Module> docs;  // empty when the module is not mounted
  SrcState& src;                       // the web sources' run state
  const std::string launchKey;

  // Builds the page mux (static pages at "/", every route of the table) once and
  // returns its handler; the server must outlive it.
  virtual Handler handler() = 0;
  // Registers `path` on the page mux, wrapped or not. A path registered before is
  // refused (logged "server: route %s registered twice") and the first one kept.
  virtual bool route(const std::string& path, Handler h, bool wrapped = true) = 0;
  // Paths refused by route as registered twice (empty in a sound build).
  virtual std::vector<std::string> duplicates() const = 0;
  // Every registered path, in registration order.
  virtual const std::vector<std::string>& paths() const = 0;

 protected:
  RouteCtx(App& app, std::string tok, int p, bool d, std::string key, SrcState& run)
      : a(app), token(std::move(tok)), port(p), demo(d), src(run), launchKey(std::move(key)) {}
};

// Tests: one more registration function that the handler calls last (an empty one: none).
// Set before the program serves; test-only programs under tests/ use it.
void setTestRoutes(std::function<void(RouteCtx&, const ApiRoute&)> f);

// Tests (defined by shell): the server start-up makes for `app`, and the handler the program
// serves for it, with the documents module left out, or mounted for a run that is a demo
// (true) or not (false).
std::unique_ptr<RouteCtx> newTestServer(App& app, std::string token, int port, bool demo,
                                        std::string launchKey);
Handler testServedHandler(RouteCtx& s, std::optional<bool> docsDemo);
// Tests: the process-wide settings a route test may change back to their defaults (the AI's:
// a proxy steers every later request).
void resetRoutesForTest();

}  // namespace brinmar
