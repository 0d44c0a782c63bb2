// The peer routes of the navigation area and the peers' staleness limit for the app.

#include <thread>

#include "bridge/scan.h"
#include "core/routes.h"
#include "core/state.h"
#include "nav/mailpos.h"
#include "nav/nav.h"
#include "nav/navsvc.h"
#include "nav/server_nav.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/text.h"

namespace brinmar {
namespace {

peerSvc* peerOf(App& a) {
  std::lock_guard lock(a.mu);
  return navd(a)->peer.get();  // made once, never replaced
}

}  // namespace

double peerStaleH(App& a) { return navd(a)->peer ? navd(a)->peer->StaleH() : 3; }

void peerRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/nav/peer", [&s](const httplib::Request&, httplib::Response& res) {
    jsonOut(res, peerOf(s.a)->Status());
  });

  apiRoute("/api/nav/peer/config", [&s](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST" || trimSpace(req.body).empty())
      return errOut(res, BErr{.code = "bad_request", .detail = "POST with a body"});
    PeerConfig in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::string key(trimSpace(in.key));
    if (equalFoldASCII(key, "new")) {
      key = newPeerKey();
    } else if (!key.empty()) {
      key = fmtPeerKey(key);
      if (key.empty()) return errOut(res, BErr{"peer_key"});
    }
    // The endpoint listens only on a loopback address or one of this PC's own LAN addresses.
    std::string bind(trimSpace(in.bind));
    if (!bind.empty()) {
      bind = dottedIPv4(bind);
      const std::vector<std::string> own = privateIPv4();
      if (bind.empty() ||
          (!bind.starts_with("127.") && std::find(own.begin(), own.end(), bind) == own.end()))
        return errOut(res, BErr{"peer_bind"});
    }
    const int port = in.port >= 1 && in.port <= 65535 ? in.port : 48680;
    for (const std::string& p : in.peers) {
      const std::string_view t = trimSpace(p);
      if (t.empty()) continue;
      const std::string a = normPeerAddr(t, port);
      if (a.empty() || !lanIP(a.substr(0, a.rfind(':'))))
        return errOut(res, BErr{"peer_addr", std::string(t)});
    }
    peerSvc* peer = peerOf(s.a);
    const PeerConfig cur = peer->Config();
    in.id = cur.id;
    in.key = key.empty() ? cur.key : key;
    // A body without a list of peers (absent or null) keeps the stored one.
    if (const auto body = jsonParse(req.body); body && body->is_object()) {
      const Json* peers = jfind(*body, "peers");
      if (!peers || peers->is_null()) in.peers = cur.peers;
    }
    in.name = std::string(trimSpace(in.name));
    in.bind = bind;
    if (auto st = peer->SetConfig(std::move(in)); !st) return errOut(res, st.error());
    // The mail switch may have changed: the search runs again on its own.
    App& a = s.a;
    startScanTask([&a] { mailPosRun(a); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    jsonOut(res, peer->Status());
  });

  apiRoute("/api/nav/peer/test", [&s](const httplib::Request&, httplib::Response& res) {
    jsonOut(res, peerOf(s.a)->Probe(std::chrono::milliseconds(1500)));
  });
}

}  // namespace brinmar
