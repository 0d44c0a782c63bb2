/*
 * Builds the mail application's route table and hands out its mux as one handler. Feature
 * registration functions receive an ApiRoute callback, which leads through route() to the
 * duplicate check and, by default, to wrap(), where the token, call counting and body limit are
 * attached. The table is filled on the first handler() call and reused afterwards. Wrapped
 * handlers point back into the server, so it has to outlive them.
 */
#include "shell/server.h"

#include <map>
#include <memory>
#include <utility>

#include "ai/ai.h"
#include "ai/mt.h"
#include "ai/server_ai.h"
#include "ai/tasks.h"
#include "auto/server_auto.h"
#include "core/store.h"
#include "crew/server_crew_att.h"
#include "desk/ask.h"
#include "engine/server_engine.h"
#include "folders/server_folders.h"
#include "folders/server_folders_att.h"
#include "lai/server_lai.h"
#include "mailwork/attedit.h"
#include "mailwork/server_att.h"
#include "nav/server_nav.h"
#include "safety/server_safety.h"
#include "shell/routes.h"
#include "sources/server_sources.h"
#include "sources/sources.h"
#include "update/server_update.h"
#include "voyage/server_voyage.h"

namespace brinmar {

// The base class is constructed before srcRun_, so it may bind this reference but must not read
// through it yet.
server::server(App& app, std::string tok, int p, bool d, std::string key)
    : RouteCtx(app, std::move(tok), p, d, std::move(key), srcRun_) {}

// The namespace qualifier matters: an unqualified hostOK would find this member and call itself
// without end.
bool server::hostOK(const httplib::Request& req) const { return brinmar::hostOK(req); }

Handler server::wrap(std::string path, Handler h) {
  // The routes whose bodies are larger than the usual limit: the data bundle (read to 8 MiB),
  // the profile, the templates, a tank with its calibration table and the route planner's plan
  // (16 MiB), a crew table
  // (32 MiB) and the sources file (4 MiB).
  static const std::map<std::string, size_t, std::less<>> kBigBodies = {
      {"/api/import", kBundleLimit},
      {"/api/crew/import", size_t(32) << 20},
      {"/api/profile", kMaxJSONBody},
      {"/api/templates", kMaxJSONBody},
      {"/api/eng/tanks", kMaxJSONBody},
      {"/api/nav/route/plan", kMaxJSONBody},
      {"/api/sources/import", kSrcBundleLimit}};
  // The lookup has to come before the next statement, which moves path away. It matches the whole
  // registered path: "/api/crew/import" gets 32 MiB, while a path that is not in the table gets
  // kBodyLimit.
  const auto big = kBigBodies.find(path);
  return guardRoute(std::move(path), std::move(h),
                    RouteGuard{.token = &token,
                               .admitted =
                                   [this] {
                                     // These run once per admitted call; lastPing is wall-clock
                                     // milliseconds, and unwrapped routes touch neither value.
                                     lastPing.store(wallMillis());
                                     hits.fetch_add(1);
                                   },
                               .bodyLimit = big == kBigBodies.end() ? kBodyLimit : big->second});
}

bool server::route(const std::string& path, Handler h, bool wrapped) {
  // The first registration wins. A repeated path is logged and kept in dupes_, its handler is
  // dropped, and neither order_ nor the mux changes. Registering "/a" twice thus leaves one entry
  // in paths() and one in duplicates().
  if (seen_.contains(path)) {
    logf("server: route {} registered twice", path);
    dupes_.push_back(path);
    return false;
  }
  seen_.insert(path);
  order_.push_back(path);
  mux_.handle(path, wrapped ? wrap(path, std::move(h)) : std::move(h));
  return true;
}

namespace {
std::function<void(RouteCtx&, const ApiRoute&)>& testRoutes() {
  // A function-local static is constructed on first use, so setTestRoutes works whatever the order
  // of static initialisation. Until it is set, the function is empty and handler() skips it.
  static std::function<void(RouteCtx&, const ApiRoute&)> f;
  return f;
}
}  // namespace

void setTestRoutes(std::function<void(RouteCtx&, const ApiRoute&)> f) {
  testRoutes() = std::move(f);
}

std::unique_ptr<RouteCtx> newTestServer(App& app, std::string token, int port, bool demo,
                                        std::string launchKey) {
  return std::make_unique<server>(app, std::move(token), port, demo, std::move(launchKey));
}

void resetRoutesForTest() { resetAIForTest(); }

ApiRoute server::apiRoute() {
  // The callback drops route()'s result, so a feature does not learn that its path was refused;
  // duplicates() is where that shows. It also leaves `wrapped` at its default, true.
  return [this](const std::string& path, Handler h) { route(path, std::move(h)); };
}

Handler server::handler() {
  // Without this flag, a second call would register each path again and fill dupes_. It is a plain
  // bool, so the first call must not race with another.
  if (!built_) {
    built_ = true;
    route("/", pageHandler(*this), false);
    const ApiRoute api = apiRoute();
    stateRoutes(*this, api);
    mailRoutes(*this, api);
    exportRoutes(*this, api);
    reportRoutes(*this, api);
    attachRoutes(*this, api);
    folderAttRoutes(*this, api);
    crewAttRoutes(*this, api);
    attEditRoutes(*this, api);
    guidesRoutes(*this, api);
    inboxRoutes(*this, api);
    reminderRoutes(*this, api);
    voyageRoutes(*this, api);
    uiRoutes(*this, api);
    autoRoutes(*this, api);
    newsRoutes(*this, api);
    autodocsRoutes(*this, api);
    sourcesRoutes(*this, api);
    sourcesLearnRoutes(*this, api);
    folderRoutes(*this, api);
    setAskFlow(aiAsk);
    aiRoutes(*this, api);
    updateRoutes(*this, api);
    safetyRoutes(*this, api);
    engineRoutes(*this, api);
    navRoutes(*this, api);
    navOverviewRoutes(*this, api);
    fuelRoutes(*this, api);
    sofRoutes(*this, api);
    reportAutoRoutes(*this, api);
    wxRoutes(*this, api);
    palRoutes(*this, api);
    palFillRoutes(*this, api);
    laiRoutes(*this, api);
    supportRoutes(*this, api);
    route(
        "/mt/",
        [this](const httplib::Request& req, httplib::Response& res) {
          // This route is registered unwrapped, so it has no token check or call counting from
          // wrap() and tests the Host and the method itself. A wrong Host gets the not-found
          // answer before the method is looked at.
          if (!hostOK(req)) return notFound(res);
          // Read-only: the packs are only ever fetched.
          if (req.method != "GET" && req.method != "HEAD")
            return textError(res, 405, "method not allowed");
          mtServe(*this, req, res);
        },
        false);
    healthRoutes(*this, api);
    handoverRoutes(*this, api);
    // Test routes come last, so one that reuses a path registered above is refused as a duplicate
    // and cannot replace the real route.
    if (testRoutes()) testRoutes()(*this, api);
  }
  return mux_.handler();
}

}  // namespace brinmar
