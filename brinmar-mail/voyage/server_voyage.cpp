// The voyage routes: the port calls, then the certificates and crew.

#include <algorithm>
#include <mutex>

#include "core/clock.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "core/tasks.h"
#include "mailwork/mailwork.h"
#include "platform/names.h"
#include "platform/text.h"
#include "shell/routes.h"
#include "shell/server.h"
#include "voyage/portcall.h"

namespace brinmar {
namespace {

// A mail body as a one-line snippet: the sender's own text, blanks made single, at most
// 140 characters and "…".
std::string snippet(std::string_view body) {
  const std::string own = cleanBody(body, false);
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < own.size();) {
    const size_t at = i;
    const char32_t c = nextRune(own, i);
    if (isUnicodeSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out.append(own, at, i - at);
  }
  if (runeCount(out) <= 140) return out;
  return std::string(firstRunes(out, 140)) + "…";
}

int statusRank(const std::string& s) { return s == "planned" ? 1 : s == "departed" ? 2 : 0; }

Time orZero(const std::optional<Time>& t) { return t.value_or(Time{}); }

}  // namespace

// The port calls as the page lists them. The caller holds a.mu.
Json portList(App& a) {
  const PortCall* cur = currentPort(a);
  const std::string curID = cur ? cur->id : "";
  const std::vector<Task> tasks = taskList(a);
  std::vector<const PortCall*> order;
  for (const PortCall& p : a.ports) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const PortCall* x, const PortCall* y) {
    const int rx = statusRank(x->status), ry = statusRank(y->status);
    if (rx != ry) return rx < ry;
    if (x->status == "departed") return orZero(x->atd) > orZero(y->atd);
    return orZero(x->eta) < orZero(y->eta);
  });
  // The bulk test reads the raw body: once per mail, whatever the number of calls.
  std::vector<const MailItem*> all;
  for (const auto* list : {&a.cache.inbox, &a.files})
    for (const MailItem& m : *list) all.push_back(&m);
  std::vector<int8_t> bulk(all.size(), -1);
  Json out = Json::array();
  for (const PortCall* p : order) {
    Json j = *p;
    j["plan"] = noticePlan(a, p);
    j["current"] = !curID.empty() && p->id == curID;
    Json tj = Json::array();
    for (const Task& t : tasks)
      if (t.portCall == p->id) tj.push_back(t);
    j["tasks"] = std::move(tj);
    std::vector<MailItem> mails;
    for (size_t i = 0; i < all.size(); ++i) {
      if (!portRelated(a, *all[i], p)) continue;
      if (bulk[i] < 0) bulk[i] = isBulk(*all[i]);
      if (bulk[i]) continue;
      MailItem c = *all[i];
      c.body = snippet(c.body);
      mails.push_back(std::move(c));
    }
    std::stable_sort(mails.begin(), mails.end(),
                     [](const MailItem& x, const MailItem& y) { return x.received > y.received; });
    j["mails"] = mails;
    out.push_back(std::move(j));
  }
  return out;
}

void voyageRoutes(server& s, const ApiRoute& apiRoute) {
  // The port calls; POST {"delete": id, "port": call} removes first, then stores.
  apiRoute("/api/ports", [&s](const httplib::Request& req, httplib::Response& res) {
    App& a = s.a;
    std::lock_guard lock(a.mu);
    if (req.method == "POST") {
      Json body;
      if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
      std::string del;
      std::optional<PortCall> sent;
      try {
        if (!body.is_null() && !body.is_object())
          return errOut(res, BErr{.code = "bad_request", .detail = "object expected"});
        if (!body.is_null()) {
          jread(body, "delete", del);
          jread(body, "port", sent);
        }
      } catch (const std::exception& e) {
        return errOut(res, BErr{.code = "bad_request", .detail = e.what()});
      }
      if (sent && (sent->tz < -720 || sent->tz > 840))
        return errOut(res, BErr{.code = "bad_request", .detail = "tz"});
      if (!del.empty()) std::erase_if(a.ports, [&](const PortCall& p) { return p.id == del; });
      if (sent) {
        if (sent->status.empty()) sent->status = "planned";
        auto it = std::find_if(a.ports.begin(), a.ports.end(), [&](const PortCall& p) {
          return !sent->id.empty() && p.id == sent->id;
        });
        if (it != a.ports.end()) {
          sent->created = it->created;
          *it = std::move(*sent);
        } else {
          sent->id = newID();
          sent->created = now();
          a.ports.push_back(std::move(*sent));
        }
      }
      // The change stays in memory when the file cannot be written.
      if (auto st = a.save("portcalls.json"); !st)
        return errOut(res, BErr{.code = "write_fail", .detail = st.error().detail});
    }
    jsonOut(res, portList(a));
  });
  // The certificate and crew routes register here, after /api/ports.
}

}  // namespace brinmar
