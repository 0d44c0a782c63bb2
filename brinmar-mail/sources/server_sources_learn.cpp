// The learning routes (/api/sources/learn, /learn/status) over the one running recorder, and the
// collection routes under /api/sources/collect over the server's single job slot.

#include <algorithm>
#include <optional>

#include "core/profile.h"
#include "core/routes.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/http.h"
#include "platform/log.h"
#include "sources/server_sources.h"
#include "sources/sources.h"
#include "sources/src_apply.h"
#include "sources/srccollect.h"
#include "sources/srcgeneric.h"
#include "sources/srclearn.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

// A leniently read body: one that does not decode counts as an empty object.
Json lenient(Req req) {
  auto j = jsonParse(req.body);
  return j && j->is_object() ? std::move(*j) : Json::object();
}

Json learnStatus(RouteCtx& s) {
  auto store = recorderStore(s);
  if (!store) return Json{{"on", false}, {"count", 0}};
  Json eps = Json::array();
  for (const learnEndpoint& e : store->endpoints()) {
    const char* kind = !e.idParam.empty()                         ? "detail"
                       : !e.listKey.empty() || !e.idField.empty() ? "list"
                                                                  : "other";
    eps.push_back(Json{
        {"method", e.method}, {"path", shortPath(e.path)}, {"kind", kind}, {"count", e.count}});
  }
  const size_t n = eps.size();
  return Json{{"on", true}, {"count", n}, {"endpoints", std::move(eps)}};
}

// Saves what the running recorder learned as srclearned-<system>.json and stops it.
void saveAndStop(RouteCtx& s) {
  if (auto store = recorderStore(s)) {
    std::string sys;
    {
      std::lock_guard lock(s.a.mu);
      sys = s.a.profile.shipSystem;
    }
    if (!shipSystemKinds().contains(sys)) sys.clear();
    const LearnModel m = store->model(sys);
    if (!m.endpoints.empty()) {
      const std::string name = "srclearned-" + (sys.empty() ? std::string("other") : sys) + ".json";
      if (auto st = saveJSON(name, m); !st)
        logf("sources: learned model: {}", st.error().text());  // learning stops all the same
    }
  }
  stopRecorder(s);
}

// The documents table's source: the one stored before under its name and kind, else a new one;
// none past the list's limit ("src_many"). The caller holds a.mu.
Result<Source> docsSource(const App& a, const srcTable& t) {
  auto it = std::find_if(
      sourcesOf(a).sources.begin(), sourcesOf(a).sources.end(),
      [&](const Source& x) { return x.kind == "crewdocs" && x.url.empty() && x.name == t.page; });
  if (it != sourcesOf(a).sources.end()) return *it;
  if (sourcesOf(a).sources.size() >= kMaxSources) return fail("src_many");
  return Source{.name = t.page, .kind = "crewdocs"};
}

}  // namespace

std::shared_ptr<learnStore> recorderStore(RouteCtx& s) {
  std::shared_ptr<srcRecorder> rec;
  {
    std::lock_guard lock(s.src.pmu);
    rec = s.src.rec;
  }
  if (!rec) return nullptr;
  return std::shared_ptr<learnStore>(rec, &rec->store());
}

Status ensureRecorder(RouteCtx& s, srcDriver& d) {
  // Starts are serialised by recMu, so pmu is not held across the attach (up to 8 s).
  std::lock_guard start(s.src.recMu);
  {
    std::lock_guard lock(s.src.pmu);
    if (s.src.rec) return {};
  }
  auto r = d.newRecorder();
  if (!r) return std::unexpected(r.error());
  std::lock_guard lock(s.src.pmu);
  s.src.rec = std::move(*r);
  return {};
}

void stopRecorder(RouteCtx& s) {
  std::shared_ptr<srcRecorder> rec;
  {
    std::lock_guard lock(s.src.pmu);
    rec = std::move(s.src.rec);
    s.src.rec.reset();
  }
  if (rec) rec->Close();
}

Status putCollectJob(RouteCtx& s, std::shared_ptr<collectJob> job) {
  std::lock_guard lock(s.src.pmu);
  if (s.src.job) {
    std::lock_guard jl(s.src.job->mu);
    if (s.src.job->running) return fail("src_collect_busy");
  }
  s.src.job = std::move(job);
  s.src.palRes.reset();
  return {};
}

std::shared_ptr<collectJob> currentJob(RouteCtx& s) {
  std::lock_guard lock(s.src.pmu);
  return s.src.job;
}

void sourcesLearnRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/sources/learn", [&s](Req req, Res res) {
    if (req.method == "POST") {
      const Json in = lenient(req);
      const auto on = in.find("on");
      if (on != in.end() && on->is_boolean() && on->get<bool>()) {
        auto drv = srcDriverOf(s);
        if (auto st = ensureRecorder(s, *drv); !st) return errOut(res, st.error());
      } else {
        saveAndStop(s);
      }
    }
    jsonOut(res, learnStatus(s));
  });

  apiRoute("/api/sources/learn/status", [&s](Req, Res res) { jsonOut(res, learnStatus(s)); });

  apiRoute("/api/sources/collect", [&s](Req req, Res res) {
    const Json in = lenient(req);
    const auto m = in.find("mode");
    const std::string mode = m != in.end() && m->is_string() ? m->get<std::string>() : "";
    if (auto job = currentJob(s)) {
      std::lock_guard lock(job->mu);
      if (job->running) return errOut(res, BErr{.code = "src_collect_busy"});
    }
    if (mode.empty() || mode == "pal") return startPALCollect(s, res);
    if (mode != "generic") return errOut(res, BErr{.code = "bad_request", .detail = "mode"});
    const auto c = in.find("confirm");
    startGenericCollect(s, res, c != in.end() && c->is_boolean() && c->get<bool>());
  });

  apiRoute("/api/sources/collect/status", [&s](Req, Res res) {
    auto job = currentJob(s);
    if (!job) return jsonOut(res, Json{{"none", true}});
    jsonOut(res, job->progress());
  });

  apiRoute("/api/sources/collect/cancel", [&s](Req, Res res) {
    if (auto job = currentJob(s)) job->cancel();
    jsonOut(res, Json{{"cancelled", true}});
  });

  apiRoute("/api/sources/collect/preview", [&s](Req, Res res) {
    auto r = collectResult(s);
    if (!r) return errOut(res, BErr{.code = "src_collect_none"});
    SrcDiff diff;
    {
      std::lock_guard lock(s.a.mu);
      (void)mergeCrew(crewOf(s.a).crew, r->crew, false, diff);  // a comparison only
    }
    const auto& rows = r->docs.rows;
    const size_t n = std::min<size_t>(rows.size(), 50);
    jsonOut(res, Json{{"crewDiff", diff},
                      {"docsHeaders", r->docs.headers},
                      {"docsRows",
                       std::vector<std::vector<std::string>>(rows.begin(), rows.begin() + n)},
                      {"docsTotal", rows.size()},
                      {"crewCount", r->crew.size()}});
  });

  apiRoute("/api/sources/collect/accept", [&s](Req, Res res) {
    auto r = collectResult(s);
    if (!r) return errOut(res, BErr{.code = "src_collect_none"});
    SrcDiff crewDiff, docsDiff;
    std::lock_guard lock(s.a.mu);
    std::optional<Source> docs;
    if (!r->docs.rows.empty()) {
      auto src = docsSource(s.a, r->docs);
      if (!src) return errOut(res, src.error());  // before the crew list changes
      docs = std::move(*src);
    }
    std::vector<CrewMember> merged = mergeCrew(crewOf(s.a).crew, r->crew, false, crewDiff);
    std::vector<CrewMember> old = std::move(crewOf(s.a).crew);
    crewOf(s.a).crew = std::move(merged);
    if (auto st = s.a.save("crew.json"); !st) {
      crewOf(s.a).crew = std::move(old);
      return errOut(
          res, BErr{.code = "write_fail",
                    .detail = "crew.json: " +
                              (st.error().detail.empty() ? st.error().code : st.error().detail)});
    }
    if (docs) {
      auto applied = srcApply(s.a, true, false, std::move(*docs), r->docs);
      if (!applied) return errOut(res, applied.error());
      docsDiff = std::move(applied->diff);
    }
    jsonOut(res, Json{{"crewDiff", crewDiff}, {"docsDiff", docsDiff}});
  });
}

}  // namespace brinmar
