// The generic collection: reading lists and records, paging, names, the replay plan, and a run
// against a portal served by a browser stand-in.

#include "sources/srcgeneric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/routes_test_util.h"
#include "sources/sources.h"
#include "sources/src_driver.h"

namespace brinmar {
namespace {

TEST(GenericRead, IdsAndRecordsOfAList) {
  learnEndpoint e{.listKey = "data", .idField = "empId"};
  const listPart p = extractList(
      R"({"data":[{"empId":12345},{"empId":"123456789"},{"empId":1234},{"empId":1234567890},)"
      R"({"empId":"A12345"},{"name":"x"},7]})",
      e);
  EXPECT_EQ(p.records.size(), 7u);
  EXPECT_EQ(p.ids, (std::vector<std::string>{"12345", "123456789"}));
  EXPECT_EQ(extractList(R"([{"empId":55555}])", e).ids, std::vector<std::string>{"55555"});
  EXPECT_TRUE(extractList(R"({"rows":[{"empId":55555}]})", e).records.empty());
  EXPECT_TRUE(extractList("not json", e).records.empty());
  e.listKey.clear();
  EXPECT_TRUE(extractList(R"({"data":[{}]})", e).records.empty());  // an object needs listKey
}

TEST(GenericRead, RecordsBecomeRowsUnderSortedColumns) {
  collectTable t;
  t.addRecords({Json::parse(R"({"b":1,"a":2.5,"c":true,"d":{"z":1,"y":[1,"x"]}})"), Json(3),
                Json::parse(R"({"e":null,"a":"text"})")});
  EXPECT_EQ(t.Headers, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  ASSERT_EQ(t.Rows.size(), 2u);
  EXPECT_EQ(t.Rows[0], (std::vector<std::string>{"2.5", "1", "true", R"({"y":[1,"x"],"z":1})"}));
  EXPECT_EQ(t.Rows[1], (std::vector<std::string>{"text", "", "", "", ""}));

  const std::pair<const char*, const char*> cells[] = {
      {"null", ""},
      {"false", "false"},
      {"3.0", "3"},
      {"-12", "-12"},
      {"0.000001", "0.000001"},
      {"1e21", "1000000000000000000000"},
      {R"("a b")", "a b"},
      {"[]", "[]"},
  };
  for (const auto& [in, want] : cells) EXPECT_EQ(scalarString(Json::parse(in)), want) << in;

  collectTable wide;
  Json big = Json::object();
  for (int i = 0; i < 250; ++i) big["k" + std::to_string(1000 + i)] = i;
  wide.addRecords({big, Json::parse(R"({"late":1})")});
  EXPECT_EQ(wide.Headers.size(), 200u);
  EXPECT_EQ(wide.Rows[1], std::vector<std::string>(200));  // its new column found no room
}

TEST(GenericRead, PagingRecordAddressesAndNames) {
  struct Case {
    const char* url;
    int size;
    std::optional<std::string> want;
  };
  const Case pages[] = {
      {"https://p.example/api/crew?page=1&size=50", 50,
       "https://p.example/api/crew?page=2&size=50"},
      {"https://p.example/api/crew?offset=0&limit=25", 25,
       "https://p.example/api/crew?limit=25&offset=25"},
      {"https://p.example/a?currentPage=x&q=a+b", 10, "https://p.example/a?currentPage=1&q=a+b"},
      {"https://p.example/a?start=10", 0, "https://p.example/a?start=11"},
      {"https://p.example/a?pageSize=50", 50, std::nullopt},
      {"https://p.example/a", 5, std::nullopt},
      {"not an address", 5, std::nullopt},
  };
  for (const Case& c : pages) EXPECT_EQ(nextPageURL(c.url, c.size), c.want) << c.url;
  EXPECT_TRUE(isPagingParam("pPageNo"));
  EXPECT_FALSE(isPagingParam("pageSize"));

  EXPECT_EQ(replaceIDParam("https://p.example/d?x=1&empId=1&empId=2", "empId", "55555"),
            "https://p.example/d?empId=55555&x=1");
  EXPECT_EQ(replaceIDParam("https://p.example/d?x=1", "empId", "55555"), std::nullopt);

  const std::pair<const char*, const char*> names[] = {
      {"/x/APIGatewayPALApp/pal4/", "Collected · x"},
      {"/api/crew/list/", "Collected · list"},
      {"/PAL4", "Collected · PAL4"},
      {"", "Collected · "},
  };
  for (const auto& [path, want] : names) EXPECT_EQ(fmtCollectedName(path), want) << path;

  const std::pair<const char*, bool> actions[] = {
      {"/api/crew/delete/12345", true}, {"/api/leave/approveLeave", true},
      {"/api/auth/logout", true},       {"/api/crew/list", false},
      {"/api/update-log/list", false},  {"/api/lastUpdated", false},
      {"/api/crew/12345/Submit", true}, {"/api/12345", false},
  };
  for (const auto& [path, want] : actions) EXPECT_EQ(actionPath(path), want) << path;
}

TEST(GenericPlan, ReplaysOnlyGetCallsOfTheTabsOriginThatNameNoAction) {
  const std::vector<learnEndpoint> eps = {
      {.method = "GET", .path = "/api/crew", .listKey = "data"},
      {.method = "POST", .path = "/api/search", .listKey = "results"},
      {.method = "GET", .path = "/api/info"},  // neither list nor detail
      {.method = "GET", .path = "/api/crew/detail", .idParam = "empId"},
      {.method = "GET", .path = "/collect", .fields = {"id"}, .idField = "id"},  // analytics
      {.method = "GET", .path = "/api/crew/remove", .idParam = "empId"},
      {.method = "GET", .path = "/api/unseen", .listKey = "data"},
  };
  const std::map<std::string, std::string> last = {
      {"GET /api/crew", "https://portal.example/api/crew?page=1"},
      {"POST /api/search", "https://portal.example/api/search"},
      {"GET /api/info", "https://portal.example/api/info"},
      {"GET /api/crew/detail", "https://PORTAL.example/api/crew/detail?empId=12345"},
      {"GET /collect", "https://stats.example/collect?id=1"},
      {"GET /api/crew/remove", "https://portal.example/api/crew/remove?empId=12345"},
  };
  const genericPlan p = planGeneric(eps, last, "https://portal.example/app#/crew");
  ASSERT_EQ(p.lists.size(), 1u);
  EXPECT_EQ(p.lists[0].path, "/api/crew");
  ASSERT_EQ(p.details.size(), 1u);
  EXPECT_EQ(p.details[0].path, "/api/crew/detail");
  EXPECT_EQ(p.skipped,
            (std::vector<std::string>{"GET /collect", "GET /api/crew/remove", "GET /api/unseen"}));
  EXPECT_TRUE(planGeneric(eps, last, "about:blank").lists.empty());
}

// A browser stand-in serving a portal: /api/crew pages by page and size, /api/staff by offset
// and limit (the same people), /api/same ignores its page, /api/crew/detail answers by empId.
struct PortalDriver final : srcDriver {
  std::vector<std::string> sent;
  std::function<void(const std::string&)> onFetch;
  std::optional<BErr> callErr;

  static Json person(int i) {
    return Json{{"empId", 500000 + i}, {"name", "Seafarer " + std::to_string(i)}};
  }
  static int param(const std::string& url, const std::string& name, int dflt) {
    const size_t at = url.find(name + "=");
    return at == std::string::npos ? dflt : std::atoi(url.c_str() + at + name.size() + 1);
  }
  fetchResult answer(const std::string& url) {
    Json list = Json::array();
    if (url.find("/api/crew/detail") != std::string::npos) {
      const int id = param(url, "empId", 0);
      return {url, 200, Json{{"empId", id}, {"passport", "P" + std::to_string(id)}}.dump()};
    }
    if (url.find("/api/crew") != std::string::npos) {
      const int page = param(url, "page", 1), size = param(url, "size", 50);
      for (int i = (page - 1) * size; i < std::min(120, page * size); ++i)
        list.push_back(person(i));
      return {url, 200, Json{{"data", list}}.dump()};
    }
    if (url.find("/api/staff") != std::string::npos) {
      const int off = param(url, "offset", 0), lim = param(url, "limit", 25);
      for (int i = off; i < std::min(120, off + lim); ++i) list.push_back(person(i));
      return {url, 200, list.dump()};
    }
    if (url.find("/api/same") != std::string::npos) {
      for (int i = 0; i < 3; ++i) list.push_back(person(i));
      return {url, 200, Json{{"data", list}}.dump()};
    }
    return {url, 404, "{}"};
  }

  Status Activate(const std::string&) override { return {}; }
  bool Available() override { return true; }
  Status CloseTab(const std::string&) override { return {}; }
  Result<std::vector<std::string>> Eval(const std::string&, const std::string&,
                                        std::chrono::milliseconds) override {
    return std::vector<std::string>{};
  }
  Result<std::string> Call(const std::string&, const std::string&, const Json& args,
                           std::chrono::milliseconds) override {
    if (callErr) return std::unexpected(*callErr);
    Json out = Json::array();
    for (const Json& u : args.at(0)["urls"]) {
      const std::string url = u.get<std::string>();
      sent.push_back(url);
      if (onFetch) onFetch(url);
      out.push_back(Json(answer(url)));
    }
    return out.dump();
  }
  Result<std::string> Open(const std::string&) override { return std::string("T1"); }
  Result<std::vector<srcPage>> Pages() override {
    return std::vector<srcPage>{{"T1", "https://p.example/app", "Portal"}};
  }
};

class GenericRun : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    plan.lists = {
        {.method = "GET", .path = "/api/crew", .listKey = "data", .idField = "empId"},
        {.method = "GET", .path = "/api/staff", .fields = {"empId", "name"}, .idField = "empId"},
        {.method = "GET", .path = "/api/same", .listKey = "data", .idField = "empId"}};
    plan.details = {{.method = "GET", .path = "/api/crew/detail", .idParam = "empId"}};
  }
  std::shared_ptr<collectJob> run(int maxRequests = kGenericMaxRequests) {
    auto job = std::make_shared<collectJob>("generic", std::vector<collectItem>{}, 0);
    runGenericCollect(*s, d, "T1", job, plan, {{"servicepath", "sp"}}, last, maxRequests);
    EXPECT_TRUE(job->progress().finished);
    return job;
  }
  size_t sentWith(const std::string& part) {
    return size_t(std::count_if(d.sent.begin(), d.sent.end(), [&](const std::string& u) {
      return u.find(part) != std::string::npos;
    }));
  }
  std::map<std::string, int> storedRows() {
    std::lock_guard lock(app->mu);
    std::map<std::string, int> out;
    for (const Source& src : sourcesOf(*app).sources) {
      EXPECT_EQ(src.kind, "other");
      out[src.name] += src.rows;
    }
    return out;
  }

  PortalDriver d;
  genericPlan plan;
  const std::map<std::string, std::string> last = {
      {"GET /api/crew", "https://p.example/api/crew?page=1&size=50"},
      {"GET /api/staff", "https://p.example/api/staff?offset=0&limit=25"},
      {"GET /api/same", "https://p.example/api/same?page=1"},
      {"GET /api/crew/detail", "https://p.example/api/crew/detail?empId=500000"},
  };
};

TEST_F(GenericRun, PagesListsFetchesEachRecordOnceAndStoresOneSourcePerTable) {
  auto job = run();
  const collectProgress p = job->progress();
  EXPECT_EQ(p.total, 3 + 120);
  EXPECT_EQ(p.done, 3 + 120);
  EXPECT_EQ(p.lastErr, "");
  for (const char* page : {"page=2&size=50", "page=3&size=50", "page=4&size=50"})
    EXPECT_EQ(sentWith(page), 1u) << page;
  EXPECT_EQ(sentWith("limit=25&offset=25"), 1u);
  EXPECT_EQ(sentWith("/api/staff"), 6u);  // offsets 0 … 125
  EXPECT_EQ(sentWith("/api/same"), 2u);   // the second page repeats the first
  EXPECT_EQ(sentWith("/api/crew/detail"), 120u);
  EXPECT_EQ(sentWith("empId=500007"), 1u);  // listed twice, fetched once
  const std::map<std::string, int> want = {{"Collected · crew", 120},
                                           {"Collected · staff", 120},
                                           {"Collected · same", 3},
                                           {"Collected · detail", 120}};
  EXPECT_EQ(storedRows(), want);
  {
    std::lock_guard lock(app->mu);
    const Json* t = srcData(*app, sourcesOf(*app).sources[0].id);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)["headers"], Json({"empId", "name"}));
  }

  run();  // a second run updates the same four sources
  EXPECT_EQ(storedRows(), want);
}

TEST_F(GenericRun, ACancelOrAFailedFetchWritesNothing) {
  auto job = std::make_shared<collectJob>("generic", std::vector<collectItem>{}, 0);
  d.onFetch = [&](const std::string& url) {
    if (url.find("/detail") != std::string::npos) job->cancel();
  };
  runGenericCollect(*s, d, "T1", job, plan, {}, last, kGenericMaxRequests);
  EXPECT_TRUE(job->progress().finished);
  EXPECT_EQ(sentWith("/api/crew/detail"), 1u);
  EXPECT_TRUE(storedRows().empty());

  d.onFetch = nullptr;
  d.callErr = BErr{.code = "src_closed"};
  EXPECT_EQ(run()->progress().lastErr, "src_closed");
  EXPECT_TRUE(storedRows().empty());
}

TEST_F(GenericRun, StopsSendingAtTheRunsLimitAndKeepsWhatWasRead) {
  auto job = run(3);
  EXPECT_EQ(d.sent.size(), 3u);
  EXPECT_EQ(job->errs.count("limit"), 1u);
  EXPECT_EQ(storedRows(), (std::map<std::string, int>{{"Collected · crew", 120}}));
}

}  // namespace
}  // namespace brinmar
