/*
 * Registers the module's routes and answers state, status, clock, ping and download tickets
 * itself. Routes added through api() are wrapped in the shared guard with the server's token and
 * closed flag, while "/" goes straight to serveWeb. The state reply copies what it needs under the
 * module's lock and builds its JSON afterwards, so that calls which may wait on the bridge, Office
 * or the host's AI hooks do not hold up other routes.
 */
#include "app/server.h"

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/gate.h"
#include "app/mount_env.h"
#include "app/ops.h"
#include "app/routes_ship.h"
#include "app/seams.h"
#include "fill/engine.h"
#include "fill/keys.h"
#include "platform/flight.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

struct ClockReq {
  std::string now;
  bool seed = false;
};
BRINMAR_JSON(ClockReq, now, seed)

std::string rawValue(const App& a, std::string_view key) {
  // A key without a value gives an empty string, so the state reply has the member in either case.
  auto v = a.ship.rawOK(key);
  return v ? v->v : std::string();
}

// What the state reply takes under the module's lock; the reply is built after.
struct StateParts {
  Settings set;
  Completeness completeness;
  MailInfo mail;
  LearnCounts learned;
  size_t docs = 0;
  std::string vessel, prefix, imo, port, outDir;
  std::vector<std::string> agentTo;
  bool aiKeySet = false;
  int pending = 0;
  AIView ai;
  brinmar::Time now;
};

// /api/state: the module's overview for the pages; members sorted by name.
brinmar::Result<std::string> stateReply(server& s) {
  StateParts p;
  {
    std::lock_guard lock(s.a.mu);
    // A failed import is only logged: the pages still get their overview, with the mail data as it
    // was before.
    if (auto st = importMail(s.a, false); !st) logf("mail import: {}", st.error().text());
    p.set = s.a.set;
    p.now = now();
    p.completeness = s.a.ship.completeness();
    p.mail = mailInfo(s.a);
    p.learned = learnCounts(s.a.learn);
    p.docs = s.a.docs.size();
    p.vessel = rawValue(s.a, "vessel.name");
    p.prefix = rawValue(s.a, "vessel.prefix");
    p.imo = rawValue(s.a, "vessel.imo");
    p.port = rawValue(s.a, "voyage.port");
    p.agentTo = agentAddrs(s.a);
    p.outDir = outFolderPreview(s.a);
    // Tells the page whether a key is stored, without showing it.
    p.aiKeySet = !s.a.set.ai.key.empty();
    p.pending = pendingCount(s.a);
    p.ai = aiView(s.a);
  }
  // Works on the copy in p, so the stored settings keep their key. Both lines must come before
  // p.set is turned into JSON, or the key or its sealed form would reach the page.
  p.set.ai.key = maskKey(p.set.ai.key);
  p.set.ai.keyEnc.clear();
  std::map<std::string, brinmar::Json> m;
  m["version"] = kModuleVersion;
  m["mock"] = mountEnv().mockMode;
  m["demo"] = s.demo;
  m["frozen"] = clockIsFrozen();
  m["now"] = p.now;
  m["root"] = rootDir();
  m["settings"] = p.set;
  m["completeness"] = p.completeness;
  m["mail"] = p.mail;
  m["learned"] = p.learned;
  m["docs"] = p.docs;
  m["vessel"] = std::move(p.vessel);
  m["prefix"] = std::move(p.prefix);
  m["imo"] = std::move(p.imo);
  m["port"] = std::move(p.port);
  m["agentTo"] = std::move(p.agentTo);
  m["dateStyles"] = dateStyles();
  brinmar::Json groups = brinmar::Json::array();
  for (const StateGroup& g : stateGroups())
    groups.push_back({{"ID", g.id}, {"RU", g.ru}, {"EN", g.en}});
  m["groups"] = std::move(groups);
  m["outDir"] = std::move(p.outDir);
  m["aiKeySet"] = p.aiKeySet;
  m["pending"] = p.pending;
  // The host's AI hooks, the bridge and Office may all wait: outside the lock.
  m["ai"] = aiInfo(p.ai);
  m["status"] =
      s.a.bridge ? brinmar::Json(s.a.bridge->status(false)) : brinmar::Json(BridgeStatus{});
  m["office"] = s.a.office ? brinmar::Json(s.a.office->status()) : brinmar::Json(OfficeStatus{});
  brinmar::Json out = brinmar::Json::object();
  // The map yields its names in order, and the members are added to the reply in that order.
  for (auto& [k, v] : m) out[k] = std::move(v);
  return brinmar::replyText(out);
}

// /api/status: the bridge's state, asked again only for refresh=1; it may wait for the mail
// program, so it takes no module lock.
void statusRoute(server& s, const httplib::Request& req, httplib::Response& res) {
  const bool refresh = req.has_param("refresh") && req.get_param_value("refresh") == "1";
  jsonOut(res,
          s.a.bridge ? brinmar::Json(s.a.bridge->status(refresh)) : brinmar::Json(BridgeStatus{}));
}

void clockRoute(server& s, const httplib::Request& req, httplib::Response& res) {
  // Moving the clock affects the whole process, so this is refused outside mock mode, before the
  // body is read.
  if (!mountEnv().mockMode) return errOut(res, BErr{"forbidden", "mock only"});
  ClockReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  if (in.now.empty()) {
    // An empty time passes the zero Time to setClock instead of a parsed one.
    setClock(brinmar::Time{});
  } else {
    // Parsed before it is set, so a malformed time leaves the clock as it was.
    auto t = parseClock(in.now);
    if (!t) return errOut(res, t.error());
    setClock(*t);
  }
  // Seeding runs after the clock is set, and if it fails the new time stays in force.
  if (in.seed && s.demo) {
    std::lock_guard lock(s.a.mu);
    if (auto st = seedDemo(s.a); !st) return errOut(res, st.error());
  }
  jsonOut(res, brinmar::Json{{"now", now()}});
}

}  // namespace

void server::api(const std::string& path, Handler h, size_t bodyLimit) {
  // The guard gets pointers to token and closed, so the server must stay at its address while its
  // routes are in use.
  mux_.handle(path, brinmar::guardRoute(path, std::move(h),
                                        brinmar::RouteGuard{.token = &token,
                                                            .tokenHeaders = {"X-BKX", "X-BQX"},
                                                            .closed = &closed,
                                                            .unknownFault = "unknown fault",
                                                            .bodyLimit = bodyLimit}));
}

Handler server::handler() {
  mux_.handle("/", [this](const httplib::Request& req, httplib::Response& res) {
    serveWeb(*this, req, res);
  });
  api("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    // Removed first, so that a type set earlier cannot stay beside the plain-text one.
    res.headers.erase("Content-Type");
    res.set_content("ok", "text/plain; charset=utf-8");
  });
  api("/api/dl", brinmar::ticketRoute);  // a one-use ticket for a plain link
  // Callers at once share one reply made after they asked: the lock is taken once per making.
  auto state = std::make_shared<brinmar::Flight<brinmar::Result<std::string>>>();
  api("/api/state", [this, state](const httplib::Request&, httplib::Response& res) {
    // The Flight is shared with the route's lambda, which keeps it alive after handler() returns.
    brinmar::jsonOutText(res, *state->get([this] { return stateReply(*this); }));
  });
  api("/api/status", [this](const httplib::Request& req, httplib::Response& res) {
    statusRoute(*this, req, res);
  });
  api("/api/clock",
      [this](const httplib::Request& req, httplib::Response& res) { clockRoute(*this, req, res); });
  docRoutes(*this);
  missingRoutes(*this);
  fileRoutes(*this);
  shipRoutes(*this);
  learnRoutes(*this);
  diagRoutes(*this);
  ocrRoutes(*this);
  autoRoutes(*this);
  partRoutes(*this);
  // The routes of ship, learning, settings, diagnostics, keys, the automatic mode and the
  // particulars register here with their subsystems.
  return mux_.handler();
}

}  // namespace brinmar::docs
