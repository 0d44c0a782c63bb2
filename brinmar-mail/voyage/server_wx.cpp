#include <algorithm>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/state.h"
#include "platform/log.h"
#include "reports/autofill.h"
#include "reports/render.h"
#include "shell/routes.h"
#include "shell/server.h"
#include "voyage/weather.h"

namespace brinmar {

namespace {

struct FillBody {
  std::string type;
  std::map<std::string, std::string> fields;
  std::vector<std::string> keep;  // the officer's edits; the fill never writes those anyway
  std::optional<bool> online;
};
BRINMAR_JSON(FillBody, type, fields, keep, online)

}  // namespace

void wxRoutes(server& s, const ApiRoute& apiRoute) {
  // Everything the fill can give in one go, a forecast for the report's position, and the
  // required fields still missing. The lock is let go around the phone poll and the fetch.
  apiRoute("/api/report/fill", [&s](const httplib::Request& req, httplib::Response& res) {
    FillBody b;
    if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    App& a = s.a;
    std::map<std::string, std::string> F = b.fields;
    bool off = false, phoneOn = false;
    {
      std::lock_guard lock(a.mu);
      off = wxOff(a);
      phoneOn = phoneStatus(a, peerStaleH(a)).enabled;
    }
    const bool online = b.online.value_or(!off);
    std::string phone;
    if (online && phoneOn) {
      phone = "ok";
      if (auto n = phonePoll(a); !n) {
        phone = "err";
        logf("fill: phone poll: {}", n.error().code);
      }
    }
    AutoInfo info;
    Time W;
    std::optional<std::pair<double, double>> pos;
    bool wxPoint = false, near = false;
    {
      std::lock_guard lock(a.mu);
      auto G = F;
      info = autoFill(a, b.type, G);
      for (auto& [k, v] : G) F[k] = v;
      pos = posOf(fields{F});
      wxPoint = !off && (b.type == "noon" || b.type == "anchor") && pos;
      if (wxPoint) {
        const fields rf{F};
        const TimeRead tr = rf.lt("date", "time", rf.tz(a.profile.tz));
        W = tr.present && !tr.bad ? tr.t : now();
        near = havePointNear(a, W, pos->first, pos->second);
      }
    }
    std::string wxState = off ? "off" : "cache";
    if (wxPoint) {
      if (near) {
        wxState = "fresh";
      } else if (online) {
        wxState = FetchPoint(a, pos->first, pos->second) ? "online" : "offline";
      }
      if (online && wxState != "offline")
        std::thread([&a, W, p = *pos] { wxPrefetchAhead(a, W, p.first, p.second); }).detach();
    }
    RenderResult r;
    {
      std::lock_guard lock(a.mu);
      r = RenderReport(b.type, F, a.profile, a.reports);
    }
    std::vector<std::string> missing;
    auto add = [&missing](const std::string& k) {
      if (std::find(missing.begin(), missing.end(), k) == missing.end()) missing.push_back(k);
    };
    for (const FieldMsg& e : r.errors)
      if (e.c == "req" || e.c == "robreq") add(e.f);
    if ((b.type == "noon" || b.type == "anchor") && fields{F}.s("windDir").empty()) add("windDir");
    jsonOut(res, Json{{"fields", F},
                      {"auto", info},
                      {"missing", missing.empty() ? Json::array() : Json(missing)},
                      {"wxState", wxState},
                      {"phone", phone},
                      {"computed", r.computed.empty() ? Json::object() : Json(r.computed)}});
  });
}

}  // namespace brinmar
