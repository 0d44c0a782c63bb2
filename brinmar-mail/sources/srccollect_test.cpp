// Collection jobs, the page fetch and the routes under /api/sources/learn and /collect, against
// a browser stand-in that serves a portal of its own from its script runner.

#include "sources/srccollect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "sources/server_sources.h"
#include "sources/sources.h"
#include "sources/src_driver.h"
#include "sources/srcgeneric.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A browser stand-in: Call answers the page fetch from `portal`, one result per address.
struct PortalDriver final : srcDriver {
  std::function<fetchResult(const std::string& url)> portal;
  std::vector<std::string> sent;  // every address fetched
  Json lastArg;
  std::chrono::milliseconds lastTimeout{0};
  std::optional<BErr> callErr, pagesErr;
  std::string pageURL = "https://portal.example/app";
  int evals = 0;

  Status Activate(const std::string&) override { return {}; }
  bool Available() override { return true; }
  Status CloseTab(const std::string&) override { return {}; }
  Result<std::vector<std::string>> Eval(const std::string&, const std::string&,
                                        std::chrono::milliseconds) override {
    ++evals;
    return std::vector<std::string>{};
  }
  Result<std::string> Call(const std::string&, const std::string&, const Json& args,
                           std::chrono::milliseconds timeout) override {
    lastArg = args.at(0);
    lastTimeout = timeout;
    if (callErr) return std::unexpected(*callErr);
    Json out = Json::array();
    for (const Json& u : lastArg["urls"]) {
      sent.push_back(u.get<std::string>());
      out.push_back(Json(portal ? portal(u.get<std::string>()) : fetchResult{}));
    }
    return out.dump();
  }
  Result<std::string> Open(const std::string&) override { return std::string("T1"); }
  Result<std::vector<srcPage>> Pages() override {
    if (pagesErr) return std::unexpected(*pagesErr);
    return std::vector<srcPage>{{"T1", pageURL, "Portal"}};
  }
};

TEST(CollectJob, CountsOnlyGrowAndErrorsStopAt200) {
  collectJob j("palcrew", {{"11111", "u1", "A"}, {"22222", "u2", "B"}, {"33333", "u3", ""}}, 3);
  j.setTotal(8);
  j.setTotal(5);
  j.markDone("22222");
  for (int i = 0; i < 250; ++i) j.setErr("k" + std::to_string(i), "failed");
  j.setErr("k0", "changed");  // full: an existing key is not updated either
  std::vector<std::string> pending;
  for (const collectItem& it : j.pending()) pending.push_back(it.ID);
  EXPECT_EQ(pending, (std::vector<std::string>{"11111", "33333"}));
  EXPECT_EQ(j.errs.at("k0"), "failed");

  j.cancel();
  j.finish("src_error: fetch: no result");
  const Json p = j.progress();
  std::vector<std::string> keys;
  for (const auto& [k, v] : p.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "total", "done", "errors", "running",
                                            "finished", "cancelled", "lastErr"}));
  EXPECT_EQ(p["total"], 8);
  EXPECT_EQ(p["done"], 1);
  EXPECT_EQ(p["errors"], 200);
  EXPECT_EQ(p["running"], false);
  EXPECT_EQ(p["finished"], true);
  EXPECT_EQ(p["cancelled"], true);
  EXPECT_FALSE(Json(collectJob("generic", {}, 0).progress()).contains("lastErr"));
}

TEST(FetchBatch, PicksTheFirstListAndPassesTheRunnersError) {
  struct Case {
    std::vector<std::string> texts;
    int want;  // results; -1: "fetch: no result"
  };
  const Case cases[] = {
      {{"null", "[]"}, 0},  // the top document's null passed over, a frame's empty list taken
      {{R"([{"url":"u","status":0,"error":"Failed to fetch"}])", "[]"}, 1},
      {{"{}", "not json", "[1]"}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    auto r = pickFetchResults(c.texts);
    if (c.want < 0) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, "src_error");
      EXPECT_EQ(r.error().detail, "fetch: no result");
    } else {
      ASSERT_TRUE(r) << c.texts.at(0);
      EXPECT_EQ(r->size(), size_t(c.want));
    }
  }
  auto one = pickFetchResults({R"([{"url":"u","status":0,"error":"Failed to fetch"}])"});
  EXPECT_EQ(one->at(0).error, "Failed to fetch");

  PortalDriver d;
  d.portal = [](const std::string& u) {
    return fetchResult{.url = u, .status = 200, .body = "{}"};
  };
  auto r = fetchBatch(d, "T1", {"https://p.example/a", "https://p.example/b"},
                      {{"servicepath", "x"}}, kCollectDelayMs);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 2u);
  EXPECT_EQ(d.evals, 0);  // the top document alone, never its frames
  EXPECT_EQ(d.lastTimeout, 2 * 334ms + 25s);
  EXPECT_EQ(d.lastArg["delayMs"], 334);
  EXPECT_EQ(d.lastArg["max"], 1000000);
  EXPECT_EQ(d.lastArg["headers"], Json({{"servicepath", "x"}}));
  d.callErr = BErr{.code = "src_timeout"};
  EXPECT_EQ(fetchBatch(d, "T1", {"u"}, {}, 0).error().code, "src_timeout");
  EXPECT_EQ(d.lastTimeout, 350ms + 25s);
}

TEST(MergeHeaders, KeepsTheServiceHeadersLearnedOnesWinning) {
  const auto got = mergeHeaders(
      {{"ServicePath", "page"}, {"V_ID", "7"}, {"Cookie", "sid=1"}, {"v_objectid", ""}},
      {{"servicepath", "learned"}, {"authorization", "Bearer x"}, {"v_objectid", "9"}});
  EXPECT_EQ(got, (std::map<std::string, std::string>{
                     {"servicepath", "learned"}, {"v_id", "7"}, {"v_objectid", "9"}}));
  EXPECT_TRUE(mergeHeaders({}, {}).empty());
}

TEST(ShortPath, KeepsTheLastThreeSegmentsCleaned) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/api/crew/docs/list", "/crew/docs/list"},
      {"", "/"},
      {"/a//b/", "/a/b"},
      {"/w/x/../z", "/z"},
      {"crew", "/crew"},
      {"/a/./b", "/a/b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(shortPath(in), want) << in;
}

class CollectRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    drv = std::make_shared<PortalDriver>();
    s->src.drv = drv;
  }
  std::shared_ptr<PortalDriver> drv;
};

TEST_F(CollectRoutes, StartStatusCancelAndBusy) {
  EXPECT_EQ(json("GET", "/api/sources/collect/status"), Json({{"none", true}}));
  EXPECT_EQ(json("POST", "/api/sources/collect/cancel", "{}"), Json({{"cancelled", true}}));
  EXPECT_FALSE(currentJob(*s));
  httplib::Response r = call("POST", "/api/sources/collect", R"({"mode":"x"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(jsonParse(r.body).value_or(Json())["error"]["detail"], "mode");
  // No body: a PAL start, which finds no open page; generic needs learning first.
  drv->pagesErr = BErr{.code = "src_notopen"};
  EXPECT_EQ(errCode("POST", "/api/sources/collect"), "src_notopen");
  EXPECT_EQ(errCode("POST", "/api/sources/collect", R"({"mode":"generic"})"), "src_learn_off");
  EXPECT_EQ(errCode("POST", "/api/sources/learn", R"({"on":true})"), "src_nobrowser");
  EXPECT_EQ(json("GET", "/api/sources/learn/status"), Json({{"on", false}, {"count", 0}}));
  EXPECT_EQ(json("POST", "/api/sources/learn", R"({"on":false})"),
            Json({{"on", false}, {"count", 0}}));
  EXPECT_FALSE(fs::exists(fs::path(data) / "srclearned-other.json"));

  auto job = std::make_shared<collectJob>("generic", std::vector<collectItem>{}, 4);
  ASSERT_TRUE(putCollectJob(*s, job));
  EXPECT_EQ(errCode("POST", "/api/sources/collect", R"({"mode":"generic"})"), "src_collect_busy");
  EXPECT_EQ(
      putCollectJob(*s, std::make_shared<collectJob>("generic", std::vector<collectItem>{}, 0))
          .error()
          .code,
      "src_collect_busy");
  EXPECT_EQ(json("POST", "/api/sources/collect/cancel", "{}"), Json({{"cancelled", true}}));
  job->finish("");
  Json st = json("GET", "/api/sources/collect/status");
  EXPECT_EQ(st["total"], 4);
  EXPECT_EQ(st["cancelled"], true);
  EXPECT_EQ(st["finished"], true);
  EXPECT_EQ(errCode("POST", "/api/sources/collect/preview", "{}"), "src_collect_none");
  EXPECT_EQ(errCode("POST", "/api/sources/collect/accept", "{}"), "src_collect_none");
}

TEST_F(CollectRoutes, PreviewShowsFiftyRowsAndAcceptAppliesAllOnce) {
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).crew = {
        CrewMember{.id = "m1", .family = "Nord", .given = "Karl", .rank = "Master"}};
  }
  auto res = std::make_shared<palResult>();
  res->crew = {CrewMember{.family = "Nord", .given = "Karl", .rank = "Master"},
               CrewMember{.family = "Berg", .given = "Anna", .rank = "Chief Officer"}};
  res->docs.page = "PAL — crew documents";
  res->docs.kind = "collected";
  res->docs.headers = {"Seafarer", "Document", "Number", "Expiry"};
  for (int i = 0; i < 120; ++i)
    res->docs.rows.push_back(
        {"Berg Anna", "Course " + std::to_string(i), std::to_string(1000 + i), "2030-01-01"});
  res->docs.sig = srcSig(res->docs.headers);
  ASSERT_TRUE(
      putCollectJob(*s, std::make_shared<collectJob>("palcrew", std::vector<collectItem>{}, 0)));
  currentJob(*s)->finish("");
  {
    std::lock_guard lock(s->src.pmu);
    s->src.palRes = res;
  }

  Json p = json("POST", "/api/sources/collect/preview", "{}");
  EXPECT_EQ(p["docsRows"].size(), 50u);
  EXPECT_EQ(p["docsTotal"], 120);
  EXPECT_EQ(p["crewCount"], 2);
  EXPECT_EQ(p["crewDiff"]["added"], 1);
  EXPECT_EQ(p["docsHeaders"].size(), 4u);
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(crewOf(*app).crew.size(), 1u);  // a preview changes nothing
  }

  Json a = json("POST", "/api/sources/collect/accept", "{}");
  EXPECT_EQ(a["crewDiff"]["added"], 1);
  EXPECT_EQ(a["docsDiff"]["added"], 120);
  a = json("POST", "/api/sources/collect/accept", "{}");
  EXPECT_EQ(a["crewDiff"]["added"], 0);
  std::lock_guard lock(app->mu);
  EXPECT_EQ(crewOf(*app).crew.size(), 2u);
  // The second accept updates the documents source of the first.
  ASSERT_EQ(sourcesOf(*app).sources.size(), 1u);
  EXPECT_EQ(sourcesOf(*app).sources[0].kind, "crewdocs");
  EXPECT_EQ(sourcesOf(*app).sources[0].rows, 120);
}

TEST_F(CollectRoutes, AcceptRefusesAFullListAndACrewListThatCannotBeSaved) {
  auto res = std::make_shared<palResult>();
  res->crew = {CrewMember{.family = "Berg", .given = "Anna"}};
  ASSERT_TRUE(
      putCollectJob(*s, std::make_shared<collectJob>("palcrew", std::vector<collectItem>{}, 0)));
  currentJob(*s)->finish("");
  {
    std::lock_guard lock(s->src.pmu);
    s->src.palRes = res;
  }
  // A full list takes no further documents source: refused before the crew list changes.
  res->docs = srcTable{.page = "PAL — crew documents", .headers = {"Seafarer"}, .rows = {{"Berg"}}};
  {
    std::lock_guard lock(app->mu);
    for (int i = 0; i < 300; ++i)
      sourcesOf(*app).sources.push_back(Source{.id = "s" + std::to_string(i), .kind = "other"});
  }
  EXPECT_EQ(errCode("POST", "/api/sources/collect/accept", "{}"), "src_many");
  {
    std::lock_guard lock(app->mu);
    EXPECT_TRUE(crewOf(*app).crew.empty());
    sourcesOf(*app).sources.clear();
  }
  fs::create_directories(fs::path(data) / "crew.json" / "x");  // no file can replace it
  EXPECT_EQ(errCode("POST", "/api/sources/collect/accept", "{}"), "write_fail");
  std::lock_guard lock(app->mu);
  EXPECT_TRUE(crewOf(*app).crew.empty());
}

}  // namespace
}  // namespace brinmar
