// The set-up routes: /api/autoset, /api/autoset/confirm and /api/eng/suggest.

#include "auto/server_auto.h"

#include <chrono>

#include "auto/autoset.h"
#include "auto/autoset_eng.h"
#include "bridge/scan.h"
#include "core/prefs.h"
#include "core/routes.h"
#include "core/state.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {

namespace {

struct ResetIn {
  std::string reset;
};
BRINMAR_JSON(ResetIn, reset)

struct WhatIn {
  std::string what;
};
BRINMAR_JSON(WhatIn, what)

Json setupReply(App& a) {
  Json j = Json::object();
  j["health"] = autoHealth(a);
  j["profile"] = a.profile;
  return j;
}

// Uses the found value for one setting. Only a key with a record (or tz) whose candidate is not
// empty is cleared and applied again: without a candidate the user's value stays. A failed
// save ("write_fail") puts the profile and the record back.
Status resetKey(App& a, std::string_view key) {
  if (std::find(autoKeys.begin(), autoKeys.end(), key) == autoKeys.end()) return {};
  AutoData& d = autod(a);
  const std::string k(key);
  if (!d.fields.contains(k) && key != "tz") return {};
  const auto cands = autoCandidates(a);
  const auto c = cands.find(k);
  if (c == cands.end() || c->second.val.empty()) return {};
  const AutoData dataBefore = d;
  const Profile profileBefore = a.profile;
  d.fields.erase(k);
  autoPut(a.profile, key, AutoCand{});
  Status st;
  if (auto r = autoApply(a); !r) st = std::unexpected(r.error());
  if (st) st = a.save("profile.json");
  if (st) st = autoSave(a);
  if (!st) {
    d = dataBefore;
    a.profile = profileBefore;
    (void)a.save("profile.json");  // logged; puts back a profile written before the failure
  }
  return st;
}

Json suggestReply(App& a) {
  auto [tanks, from] = suggestTanks(a);
  Json j = Json::object();
  j["tanks"] = engOf(a).Tanks.empty() ? Json(tanks) : Json::array();
  j["machines"] = engOf(a).Mach.machines.empty() ? Json(suggestMachines()) : Json::array();
  j["tanksFrom"] = from;
  return j;
}

}  // namespace

void autoRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/autoset", [&s](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("scan") && req.get_param_value("scan") == "1")
      scanWait(s.a, std::chrono::duration_cast<Micros>(std::chrono::minutes(30)),
               std::chrono::duration_cast<Micros>(std::chrono::minutes(10)), false);
    ResetIn in;
    const bool post = req.method == "POST";
    const bool read = post && readJSON(req, in).has_value();
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (!post) {
        (void)autoApply(s.a);  // logged; a refused save is put back, the reply shows the files
      } else if (read) {
        if (auto st = resetKey(s.a, in.reset); !st) return errOut(res, st.error());
      }
      reply = setupReply(s.a);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/autoset/confirm", [&s](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    Json reply = Json::object();
    {
      std::lock_guard lock(s.a.mu);
      if (auto r = autoApply(s.a); !r) return errOut(res, r.error());
      if (trimSpace(s.a.profile.vessel).empty())
        return errOut(res, BErr{.code = "bad_request", .detail = "vessel"});
      s.a.profile.setupDone = true;
      if (auto st = s.a.save("profile.json"); !st) {
        s.a.profile.setupDone = false;
        return errOut(res, st.error());
      }
      const std::string role = autod(s.a).role.empty() ? "master" : autod(s.a).role;
      UIPrefs ui = uiGet();
      if (ui.role.empty()) {
        auto u = uiUpdate(UIPatch{.role = role});
        if (!u) {
          s.a.profile.setupDone = false;
          (void)s.a.save("profile.json");  // logged; puts back the profile written above
          return errOut(res, u.error());
        }
        ui = std::move(*u);
      }
      reply["profile"] = s.a.profile;
      reply["ui"] = uiPublic(ui);
      reply["health"] = autoHealth(s.a);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/eng/suggest", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.a.mu);
    if (req.method == "POST") {
      WhatIn in;
      if (!readJSON(req, in) || (in.what != "tanks" && in.what != "machines"))
        return errOut(res, BErr{.code = "bad_request", .detail = "what"});
      if (in.what == "tanks" && engOf(s.a).Tanks.empty()) {
        for (FuelTank t : suggestTanks(s.a).first) {
          t.id = newID();
          engOf(s.a).Tanks.push_back(std::move(t));
        }
        if (auto st = s.a.save("tanks.json"); !st) {
          engOf(s.a).Tanks.clear();  // it was empty
          return errOut(res, st.error());
        }
      } else if (in.what == "machines" && engOf(s.a).Mach.machines.empty()) {
        for (EngMachine m : suggestMachines()) {
          m.id = newID();
          engOf(s.a).Mach.machines.push_back(std::move(m));
        }
        if (auto st = s.a.save("machinery.json"); !st) {
          engOf(s.a).Mach.machines.clear();  // it was empty
          return errOut(res, st.error());
        }
      }
    }
    jsonOut(res, suggestReply(s.a));
  });
}

}  // namespace brinmar
