#include "app/ops.h"

#include <gtest/gtest.h>

#include "app/server.h"
#include "app/testbridge.h"
#include "app/testroot.h"

namespace brinmar::docs {
namespace {

TEST(Ops, SubjectAndLetterFromWhatIsStored) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> vals;
    std::string subject, title;
  };
  const Case cases[] = {
      {{{"vessel.prefix", "MV"}, {"vessel.name", "Example"}, {"voyage.port", "Rotterdam"}},
       "MV EXAMPLE \u2014 Completed port documents / Rotterdam",
       "MV EXAMPLE"},
      {{}, "Completed port documents", ""},
      {{{"voyage.port", "Rotterdam"}}, "Completed port documents / Rotterdam", ""},
      {{{"vessel.name", " Nordic Star "}},
       "NORDIC STAR \u2014 Completed port documents",
       "NORDIC STAR"},
  };
  for (const Case& c : cases) {
    App a;
    for (const auto& [k, v] : c.vals) a.ship.Set(k, v, "manual");
    EXPECT_EQ(draftSubject(a), c.subject);
    EXPECT_EQ(vesselTitle(a), c.title);
  }
  App a;
  a.ship.Set("vessel.name", "Example", "manual");
  a.ship.Set("master.name", "Ivan Petrov", "manual");
  EXPECT_EQ(draftText(a, {"a.docx", "b.pdf"}),
            "Dear Sirs,\n\nGood day.\n\nPlease find attached the completed documents:\n"
            "  - a.docx\n  - b.pdf\n\nKindly advise if anything further is required.\n\n"
            "Best regards,\nCapt. Ivan Petrov\nEXAMPLE");
}

TEST(Ops, SynSearchKeepsLatinGreekCyrillicUpTo700Bytes) {
  EXPECT_EQ(synSearch({"Name of Vessel", "Название Судна", "船名 ship"}),
            "name of vessel название судна  ship ");
  const std::vector<std::string> many(100, std::string(99, 'a'));
  const std::string s = synSearch(many);
  EXPECT_EQ(s.size(), 800u);  // appended while at most 700 bytes: the eighth ends past it
  EXPECT_EQ(synSearch({}), "");
}

TEST(Ops, DocSumLeavesOutWhatIsEmpty) {
  Doc d{.id = "x", .name = "a.docx", .format = "docx"};
  d.tables.resize(2);
  d.tables[0].addRows = 3;
  d.tables[1].addRows = 2;
  const Json j = docSum(d);
  for (const char* k : {"legacy", "title", "saved", "savedAt", "warn", "mail"})
    EXPECT_FALSE(j.contains(k)) << k;
  EXPECT_EQ(j["tables"], 2);
  EXPECT_EQ(j["addRows"], 5);
  std::vector<std::string> order;
  for (auto it = j.begin(); it != j.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"id", "name", "format", "counts", "fromMemory",
                                             "added", "batch", "ms", "size", "tables", "addRows"}));
}

TEST(Ops, StateCallsTheHostsAIHooksWithoutTheLock) {
  const std::string root = freshTestRoot();
  server s(std::make_unique<App>());
  s.token = "tok";
  std::vector<bool> free;
  auto hub = std::make_shared<HubAI>();
  hub->Ready = [&]() -> Status {
    free.push_back(lockIsFree(s.a.mu));
    return fail("ai_budget");
  };
  hub->Complete = [](const HubReq&) -> Result<HubResp> { return HubResp{}; };
  hub->Info = [&] {
    free.push_back(lockIsFree(s.a.mu));
    return HubInfo{"hub", "m1", true};
  };
  s.a.hub = hub;
  Handler h = s.handler();
  httplib::Request req;
  req.method = "GET";
  req.path = "/api/state";
  req.headers = {{"Host", "127.0.0.1"}, {"X-BKX", "tok"}};
  httplib::Response res;
  h(req, res);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(Json::parse(res.body)["ai"],
            Json::parse(R"({"hub":true,"provider":"hub","model":"m1","free":true,)"
                        R"("status":"ai_budget"})"));
  EXPECT_EQ(free, (std::vector<bool>{true, true}));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace brinmar::docs
