#include "core/prefs.h"
#include "core/settings.h"
#include "desk/find.h"
#include "desk/status.h"
#include "shell/docs_mount.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

// Every form of the automatic mode's cards, for the search: its id and name, and the card's
// sender (name, else address) with the mail's subject.
std::vector<FindDoc> cardDocs(const docs::AutoInfo& info) {
  std::vector<FindDoc> out;
  for (const docs::AutoCardView& c : info.cards) {
    const std::string who = c.card.fromName.empty() ? c.card.from : c.card.fromName;
    for (const docs::AutoDoc& d : c.docList)
      out.push_back({.id = d.id, .name = d.name, .from = who + " · " + c.card.subject});
  }
  return out;
}

}  // namespace

void uiRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ui/prefs", [](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return jsonOut(res, uiPublic(uiGet()));
    UIPatch patch;
    if (auto st = readJSON(req, patch); !st) return errOut(res, st.error());
    auto p = uiUpdate(patch);
    if (!p) return errOut(res, p.error());
    jsonOut(res, uiPublic(*p));
  });
  apiRoute("/api/ui/status", [&s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.a.mu);
    jsonOut(res, uiStatus(s.a));
  });
  apiRoute("/api/find", [&s](const httplib::Request& req, httplib::Response& res) {
    std::string q = req.get_param_value("q");
    if (q.size() > 200) q.resize(200);
    // The module takes its own lock: asked before the App lock is taken.
    const std::vector<FindDoc> docs =
        s.docs ? cardDocs(s.docs->AutoInfo()) : std::vector<FindDoc>{};
    const bool ru = curUILang() == "ru";
    Json out = Json::object();
    out["q"] = q;
    std::lock_guard lock(s.a.mu);
    out["hits"] = find(s.a, q, docs, ru);
    jsonOut(res, out);
  });
}

}  // namespace brinmar
