// The attention feed's routes: /api/ui/news and /api/ui/seen.

#include "auto/news.h"
#include "auto/server_auto.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "module/module.h"

namespace brinmar {

namespace {

struct SeenIn {
  std::string key;
};
BRINMAR_JSON(SeenIn, key)

// The documents module's form cards; takes the module's lock, not a.mu.
std::vector<NewsItem> formsNews(RouteCtx& s) {
  if (!s.docs) return {};
  return formsNewsOf(s.docs->AutoInfo());
}

std::vector<NewsItem> allNews(RouteCtx& s) {
  // The form cards are fetched before a.mu is taken, so the module's lock and a.mu are never held
  // together here.
  std::vector<NewsItem> forms = formsNews(s);
  std::lock_guard lock(s.a.mu);
  return newsItems(s.a, std::move(forms));
}

}  // namespace

void newsRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/ui/news", [&s](const httplib::Request&, httplib::Response& res) {
    const std::vector<NewsItem> items = allNews(s);
    jsonOut(res, newsFilter(items, uiSeenSnap(), now()));
  });

  apiRoute("/api/ui/seen", [&s](const httplib::Request& req, httplib::Response& res) {
    SeenIn in;
    // An unreadable body and a key of the wrong form get the same error, before any item is
    // gathered.
    if (!readJSON(req, in) || !validNewsKey(in.key))
      return errOut(res, BErr{.code = "bad_request", .detail = "key"});
    const std::vector<NewsItem> items = allNews(s);
    // One time serves both the mark and the filter, so the answer shows the feed as of the very
    // moment the item was marked seen.
    const Time t = now();
    if (auto st = uiMarkSeen(in.key, items, t); !st) return errOut(res, st.error());
    jsonOut(res, newsFilter(items, uiSeenSnap(), t));
  });
}

}  // namespace brinmar
