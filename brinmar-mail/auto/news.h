#pragma once
// The attention feed: what is new on each screen since it was last looked at, built afresh from
// the registers on every call; only the seen marks are stored (uiprefs.json, `seen`).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/prefs.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;
namespace docs {
struct AutoInfo;
}

// One item of the feed. JSON: tab, sub and level left out when empty.
struct NewsItem {
  std::string screen;  // "deadlines", "certs", "crew", "portcall", "hours", "settings", "d:home"
  std::string tab;
  std::string kind;  // "task", "cert", "crewdoc", "pmail", "job", "auto", "form"
  std::string id;    // changes when the item's situation changes
  std::string ref;   // the underlying record
  Time at;           // news from then on
  std::string title, sub, href;
  std::string level;  // "bad", "warn" or empty
};
void to_json(Json& j, const NewsItem& n);

// The screen key: the screen, "/" and the tab when there is one.
std::string newsScreenKey(const NewsItem& n);

struct NewsRef {
  std::string id, kind, ref;
};
BRINMAR_JSON(NewsRef, id, kind, ref)

// The reply of both feed routes.
struct NewsOut {
  std::vector<NewsItem> items;                       // new ones, newest first, at most 200
  std::map<std::string, int> count;                  // screen key (and bare screen) → new items
  std::map<std::string, std::vector<NewsRef>> fade;  // new at the last visit, still in the feed
  int total = 0;
};
void to_json(Json& j, const NewsOut& o);

// The most items a reply holds, port-call mails the feed takes, and a mark's ids and last ids.
inline constexpr size_t kNewsMax = 200, kNewsPortMails = 12, kSeenIDs = 600, kSeenLast = 100;

// Every current item of the mail application (tasks, certificates, crew documents, port-call
// mails, maintenance jobs, set-up changes), then `extra`. The caller holds a.mu.
std::vector<NewsItem> newsItems(App& a, std::vector<NewsItem> extra);
// The settings the automatic set-up changed after set-up and the user has not taken over, in
// the UI language. The caller holds a.mu.
std::vector<NewsItem> autoNews(App& a);
// The items of the documents module's form cards that are neither drafted nor dismissed.
std::vector<NewsItem> formsNewsOf(const docs::AutoInfo& info);
// The new items by the seen marks at `now`, counted, with the fading ones.
NewsOut newsFilter(const std::vector<NewsItem>& items, const std::map<std::string, SeenRec>& seen,
                   const Time& now);
// Records a visit of the screen key at `now`: its items are seen. Takes uiMu; saves uiprefs.json.
[[nodiscard]] Status uiMarkSeen(std::string_view key, const std::vector<NewsItem>& items,
                                const Time& now);
// 1 to 60 bytes of a-z, 0-9, ":", "/", "-", "_".
bool validNewsKey(std::string_view key);

}  // namespace brinmar
