// The learning page's routes, the key pickers' dictionary, the settings and the AI test.

#include <algorithm>
#include <chrono>
#include <sstream>
#include <utility>

#include "app/names.h"
#include "app/ops.h"
#include "app/routes_ship.h"
#include "app/seams.h"
#include "fill/ai.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;

struct DeleteReq {
  std::string kind;
  std::string id;
  bool undo = false;
  std::string key;
};
BRINMAR_JSON(DeleteReq, kind, id, undo, key)

struct TestReq {
  std::string key;
  std::string model;
  std::string baseUrl;
};
BRINMAR_JSON(TestReq, key, model, baseUrl)

constexpr std::string_view kBullet = "\u2022";

template <typename T>
std::vector<const T*> liveNewestFirst(const std::vector<T>& items, Time T::*at) {
  std::vector<const T*> out;
  for (const T& x : items)
    if (!x.deleted) out.push_back(&x);
  std::ranges::stable_sort(out, [at](const T* l, const T* r) { return l->*at > r->*at; });
  return out;
}

Json learnedReply(const LearnStore& st) {
  Json tpls = Json::array(), syns = Json::array(), answers = Json::array();
  for (const Template* t : liveNewestFirst(st.templates, &Template::updated)) {
    Json j = *t;
    j["fields"] = t->map.size();
    tpls.push_back(std::move(j));
  }
  for (const Synonym* x : liveNewestFirst(st.synonyms, &Synonym::at)) syns.push_back(*x);
  for (const Answer* x : liveNewestFirst(st.answers, &Answer::at)) answers.push_back(*x);
  return Json{{"templates", std::move(tpls)},
              {"synonyms", std::move(syns)},
              {"answers", std::move(answers)},
              {"counts", learnCounts(st)}};
}

template <typename T>
void markDeleted(std::vector<T>& items, const std::string& id, bool undo) {
  for (T& x : items)
    if (x.id == id) x.deleted = !undo;
}

void deleteRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
  DeleteReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::lock_guard lock(a.mu);
  LearnStore before = a.learn;
  if (in.kind == "synonym") {
    markDeleted(a.learn.synonyms, in.id, in.undo);
  } else if (in.kind == "answer") {
    markDeleted(a.learn.answers, in.id, in.undo);
  } else if (in.kind == "template") {
    for (Template& t : a.learn.templates) {
      if (t.id != in.id) continue;
      if (!in.key.empty())
        t.map.erase(in.key);
      else
        t.deleted = !in.undo;
    }
  }
  rebuildDict(a);
  if (auto st = keepLearning(a, std::move(before)); !st) return errOut(res, st.error());
  jsonOut(res, Json{{"ok", true}, {"counts", learnCounts(a.learn)}});
}

// Only what a form's labels taught travels: no answers, nothing deleted, and no text typed by
// hand for a blank (const, base, over).
LearnStore exportable(const LearnStore& st) {
  LearnStore out;
  for (const Template& t : st.templates) {
    if (t.deleted) continue;
    Template c = t;
    for (auto* m : {&c.map, &c.loose})
      for (auto& [sig, e] : *m) {
        e.constText.clear();
        e.base.clear();
        e.over.clear();
      }
    out.templates.push_back(std::move(c));
  }
  for (const Synonym& s : st.synonyms)
    if (!s.deleted) out.synonyms.push_back(s);
  return out;
}

void exportRoute(App& a, httplib::Response& res) {
  std::string name, body;
  {
    std::lock_guard lock(a.mu);
    std::string vessel = brinmar::toUpper(a.ship.rawV("vessel.name"));
    if (brinmar::trimSpace(vessel).empty()) vessel = "ship";
    name = "Brinmar Docs - Learning - " + safeName(vessel) + ".json";
    const ShipBundle b{.app = "Brinmar Docs",
                       .kind = "learning",
                       .format = 1,
                       .exported = now(),
                       .learn = Json(exportable(a.learn))};
    body = brinmar::jsonText(Json(b), 2);
  }
  sendBundle(res, name, std::move(body));
}

void importRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  std::istringstream in(req.body);
  auto b = readBundle(in);
  if (!b) return errOut(res, b.error());
  if (!b->learn || b->learn->is_null()) return errOut(res, berr("import_empty"));
  LearnStore other;
  try {
    b->learn->get_to(other);
  } catch (const std::exception& e) {
    return errOut(res, berr("import_bad", e.what()));
  }
  std::lock_guard lock(a.mu);
  LearnStore before = a.learn;
  const LearnCounts added = a.learn.merge(&other);
  rebuildDict(a);
  if (auto st = keepLearning(a, std::move(before)); !st) return errOut(res, st.error());
  jsonOut(res, Json{{"added", added}, {"counts", learnCounts(a.learn)}});
}

Json settingsReply(App& a) {
  Settings shown = a.set;
  shown.ai.key = maskKey(shown.ai.key);
  shown.ai.keyEnc.clear();
  return Json{{"settings", shown}, {"mail", mailInfo(a)}};
}

void settingsRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(a.mu);
  if (req.method == "POST") {
    Settings next = a.set;
    if (auto st = readJSON(req, next); !st) return errOut(res, st.error());
    if (next.ai.key.find(kBullet) != std::string::npos) next.ai.key = a.set.ai.key;
    // A stored key that could not be opened this run stays stored until a new key replaces it.
    next.ai.keyEnc = next.ai.key.empty() ? a.set.ai.keyEnc : std::string();
    next.normalize();
    Settings was = std::exchange(a.set, std::move(next));
    if (auto st = saveSettings(a); !st) {
      a.set = std::move(was);
      return errOut(res, st.error());
    }
    if (auto st = importMail(a, false); !st) logf("mail import: {}", st.error().text());
    revalueAll(a);
  }
  jsonOut(res, settingsReply(a));
}

void aiTestRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<const HubAI> hub;
  {
    std::lock_guard lock(a.mu);
    hub = a.hub;
  }
  if (hub) {
    if (!hub->Ready) return errOut(res, berr("ai_off"));
    if (auto st = hub->Ready(); !st) {
      BErr e = st.error();
      e.code = codeOf(e, "ai_off");
      return errOut(res, e);
    }
    jsonOut(res, Json{{"ok", true}, {"hub", true}, {"ai", aiInfo(AIView{hub, {}})}});
    return;
  }
  TestReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  AISettings saved, trial;
  {
    std::lock_guard lock(a.mu);
    saved = a.set.ai;
    if (!in.key.empty() && in.key.find(kBullet) == std::string::npos) a.set.ai.key = in.key;
    if (!in.model.empty()) a.set.ai.model = in.model;
    if (!in.baseUrl.empty()) a.set.ai.baseUrl = in.baseUrl;
    trial = a.set.ai;
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto reply = aiTest(AIView{nullptr, trial});
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  std::lock_guard lock(a.mu);
  if (!reply) {
    a.set.ai = std::move(saved);
    return errOut(res, reply.error());
  }
  a.set.ai.tested = brinmar::formatRFC3339(now());
  if (auto st = saveSettings(a); !st) {
    a.set.ai = std::move(saved);
    return errOut(res, st.error());
  }
  jsonOut(res, Json{{"ok", true}, {"reply", brinmar::trimSpace(*reply)}, {"ms", ms}});
}

}  // namespace

void learnRoutes(server& s) {
  App& a = s.a;
  s.api("/api/learned", [&a](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(a.mu);
    jsonOut(res, learnedReply(a.learn));
  });
  s.api("/api/learned/delete",
        [&a](const httplib::Request& req, httplib::Response& res) { deleteRoute(a, req, res); });
  s.api("/api/learned/export",
        [&a](const httplib::Request&, httplib::Response& res) { exportRoute(a, res); });
  s.api(
      "/api/learned/import",
      [&a](const httplib::Request& req, httplib::Response& res) { importRoute(a, req, res); },
      kImportLimit);
  s.api("/api/keys", [&a](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(a.mu);
    jsonOut(res, keyItems(a));
  });
  s.api("/api/settings",
        [&a](const httplib::Request& req, httplib::Response& res) { settingsRoute(a, req, res); });
  s.api("/api/ai/test",
        [&a](const httplib::Request& req, httplib::Response& res) { aiTestRoute(a, req, res); });
}

}  // namespace brinmar::docs
