#include "safety/server_safety.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/files.h"
#include "platform/test_env.h"
#include "safety/safety.h"
#include "shell/routes_test_util.h"

namespace brinmar {
namespace {

// A probe document route and a probe change route on the served handler.
class SafetyFrame : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    (void)s->handler();
    s->route("/api/safety/probe/doc", [](const httplib::Request& req, httplib::Response& res) {
      safetyFileOut(res, req, uscore(req.get_param_value("name")), req.get_param_value("ext"),
                    "bytes");
    });
    s->route("/api/safety/probe/change",
             safetyChange([this](const httplib::Request&, httplib::Response& res) {
               std::lock_guard lock(app->mu);
               ++changes;
               safetyOf(*app).lsa.dueSoon = 10 + changes;
               if (!safetySaved(res, *app, {"lsa.json"})) return;
               res.set_content("{}", "application/json");
             }));
  }
  int changes = 0;
};

TEST_F(SafetyFrame, DocumentsAreShownOrDownloaded) {
  struct Case {
    const char* query;
    const char* type;
    const char* disposition;
  };
  const Case cases[] = {
      {"name=Drill%20report&ext=.pdf", "application/pdf", ""},
      {"name=Drill%20report&ext=.pdf&download=1", "application/pdf",
       "attachment; filename=\"Drill_report.pdf\"; filename*=UTF-8''Drill_report.pdf"},
      {"name=Drill%20report&ext=.pdf&download=yes", "application/pdf", ""},
      {"name=M%2FV%20%20Blue%20Heron&ext=.xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       "attachment; filename=\"M_V__Blue_Heron.xlsx\"; filename*=UTF-8''M_V__Blue_Heron.xlsx"},
      {"name=&ext=.csv", "text/csv",
       "attachment; filename=\"draft.csv\"; filename*=UTF-8''draft.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const httplib::Response r = call("GET", std::string("/api/safety/probe/doc?") + c.query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "bytes");
    EXPECT_EQ(r.get_header_value("Content-Type").substr(0, strlen(c.type)), c.type);
    EXPECT_EQ(r.get_header_value("Content-Disposition"), c.disposition);
  }
}

TEST_F(SafetyFrame, ChangeRoutesTakeOnlyPost) {
  httplib::Response r = call("GET", "/api/safety/probe/change?t=" + token);
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(r.body, "method not allowed\n");
  EXPECT_EQ(changes, 0);
  r = call("POST", "/api/safety/probe/change", "{}");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(jsonParse(readFile(data + "/lsa.json").value_or(""))->value("dueSoon", 0), 11);

  // A failed write is answered as such; memory keeps the change.
  TestDir standin{"standin"};
  EnvGuard env;
  env.set("BRINMAR_STANDIN", standin.path().string());
  ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
  EXPECT_EQ(errCode("POST", "/api/safety/probe/change", "{}"), "write_fail");
  std::lock_guard lock(app->mu);
  EXPECT_EQ(app->safety->lsa.dueSoon, 12);
}

TEST(SafetyNames, Uscore) {
  EXPECT_EQ(uscore("M/V  Blue Heron"), "M_V__Blue_Heron");
  EXPECT_EQ(uscore(""), "draft");
  EXPECT_EQ(uscore("Fire drill"), "Fire_drill");
}

}  // namespace
}  // namespace brinmar
