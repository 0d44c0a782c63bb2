#include "ai/server_ai.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>

#include "ai/certmatch.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/words.h"
#include "mailwork/mailsum.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"

namespace brinmar {

namespace {

// The message object of one mail: its fields, the cleaned body and the attachment names.
Json msgOut(const MailItem& m) {
  return Json{{"id", m.id},
              {"store", m.store},
              {"source", m.source},
              {"folder", m.folder},
              {"subject", m.subject},
              {"senderName", m.senderName},
              {"senderAddr", m.senderAddr},
              {"to", m.to},
              {"cc", m.cc},
              {"received", m.received},
              {"body", m.body},
              {"clean", cleanBody(m.body, false)},
              {"noBody", m.noBody},
              {"attach", m.attach.empty() ? Json::array() : Json(m.attach)}};
}

// One line of at most 160 characters of the sender's own text.
std::string listSnippet(std::string_view body) {
  return std::string(firstRunes(collapseSpace(cleanBody(body, false)), 160));
}

// The language settings' body; an absent member leaves the stored value.
struct LangIn {
  std::optional<std::string> myLang;
  std::optional<bool> autoTr;
};
BRINMAR_JSON(LangIn, myLang, autoTr)

// The certificate match's body: a mail id and a text.
struct MatchIn {
  std::string id, text;
};
BRINMAR_JSON(MatchIn, id, text)

void waitScan(App& a) {
  scanWait(a, std::chrono::duration_cast<Micros>(std::chrono::minutes(30)),
           std::chrono::duration_cast<Micros>(std::chrono::minutes(10)), false);
}

}  // namespace

void aiRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  aiOwnRoutes(s, apiRoute);
  mtRoutes(s, apiRoute);

  apiRoute("/api/profile/lang", [&s](const httplib::Request& req, httplib::Response& res) {
    LangIn in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (in.myLang) s.a.profile.myLang = *in.myLang;
      if (in.autoTr) s.a.profile.autoTr = *in.autoTr;
      if (in.myLang || in.autoTr)
        if (auto st = s.a.save("profile.json"); !st) return errOut(res, st.error());
      reply = s.a.profile;
    }
    jsonOut(res, reply);
  });

  // After the scan wait, the reply `make` builds of the mail `id` under the lock, or
  // "item_gone" when no cached mail has that id.
  auto oneMail = [&s, &apiRoute](const std::string& path,
                                 std::function<Json(const MailItem&)> make) {
    apiRoute(path, [&s, make](const httplib::Request& req, httplib::Response& res) {
      waitScan(s.a);
      Json reply;
      {
        std::lock_guard lock(s.a.mu);
        const std::string id = req.get_param_value("id");
        const MailItem* m = id.empty() ? nullptr : findMail(s.a, id);
        if (!m) return errOut(res, BErr{.code = "item_gone"});
        reply = make(*m);
      }
      jsonOut(res, reply);
    });
  };
  oneMail("/api/message", msgOut);
  oneMail("/api/mail/summary", [&s](const MailItem& m) -> Json {
    const ExCtx c = exCtxFor(s.a, m);
    return SummarizeMail(m, c.ref, c.zoneMin, c.eta);
  });
  apiRoute("/api/inbox/list", [&s](const httplib::Request&, httplib::Response& res) {
    waitScan(s.a);
    std::lock_guard lock(s.a.mu);
    std::vector<const MailItem*> all;
    for (const auto* list : {&mailOf(s.a).cache.inbox, &mailOf(s.a).files})
      for (const MailItem& m : *list) all.push_back(&m);
    const size_t n = std::min<size_t>(all.size(), 80);
    std::partial_sort(
        all.begin(), all.begin() + n, all.end(),
        [](const MailItem* x, const MailItem* y) { return x->received > y->received; });
    Json items = Json::array();
    for (size_t i = 0; i < n; i++) {
      const MailItem& m = *all[i];
      items.push_back(Json{{"id", m.id},
                           {"source", m.source},
                           {"subject", listCut(m.subject)},
                           {"senderName", listCut(m.senderName)},
                           {"senderAddr", m.senderAddr},
                           {"received", m.received},
                           {"snippet", listSnippet(m.body)},
                           {"unread", m.unread}});
    }
    jsonOut(res, Json{{"items", std::move(items)}});
  });

  apiRoute("/api/outlook/selected", [&s](const httplib::Request&, httplib::Response& res) {
    auto sel = getBridge(s.a)->Selected();
    if (!sel) {
      const BErr& e = sel.error();
      return errOut(res, e.code.empty() ? BErr{.code = "error", .detail = e.detail} : e);
    }
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      const MailItem* cached = findMail(s.a, sel->id);
      reply = msgOut(cached ? *cached : *sel);  // the scan's copy holds the body it read
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/certs/match", [&s](const httplib::Request& req, httplib::Response& res) {
    MatchIn in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    std::lock_guard lock(s.a.mu);
    std::string text = in.text;
    if (const MailItem* m = in.id.empty() ? nullptr : findMail(s.a, in.id))
      text = m->subject + "\n" + cleanBody(m->body, false) + "\n" + in.text;
    jsonOut(res, Json{{"requested", certMatch(s.a, text)}});
  });
}

}  // namespace brinmar
