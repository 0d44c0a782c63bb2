#include <gtest/gtest.h>

#include <mutex>

#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "platform/log.h"
#include "platform/test_env.h"
#include "sources/pal.h"
#include "sources/pal_standin.h"

namespace brinmar {
namespace {

class PmsRoutes : public RouteTest {
 protected:
  // The order matters: the directories are redirected before the service is made, and the service
  // is in place before the base set-up, because palRoutes fetches it when the routes are
  // registered.
  void SetUp() override {
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    resetDataDirForTest((dir.path() / "data").string());
    svc = std::make_unique<palSvc>();
    setPalForTest(svc.get());
    RouteTest::SetUp();
  }
  // Undone in reverse: handlers and the read hook hold references to the service, so the routes go
  // first and the service last.
  void TearDown() override {
    RouteTest::TearDown();
    setPalForTest(nullptr);
    svc.reset();
  }
  // The values are pasted into the JSON without escaping, so a password with a quote or backslash
  // would break the body.
  std::string login(const std::string& pass) {
    return R"({"login":{"base":")" + pal.base() + R"(","user":")" + pal.user + R"(","pass":")" +
           pass + R"(","mode":"seafarer"}})";
  }
  size_t gatewayCalls() {
    std::lock_guard lock(pal.mu);
    return pal.calls.size();
  }

  EnvGuard env;
  PalStandIn pal;
  std::unique_ptr<palSvc> svc;
};

TEST_F(PmsRoutes, OneActionPerPostAndTheSystemChoice) {
  Json st = json("POST", "/api/pms", R"({"system":"pal4","sync":true})");
  EXPECT_EQ(st["system"], "pal4");
  EXPECT_EQ(gatewayCalls(), 0u);  // the sync was not taken
  EXPECT_EQ(errCode("POST", "/api/pms", R"({"system":"nope"})"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/pms", "{"), "bad_request");

  Json d = json("GET", "/api/pms/data");
  EXPECT_EQ(d["data"]["jobs"], Json::array());
  EXPECT_EQ(d["data"]["crew"], Json::array());
  EXPECT_EQ(d["status"]["counts"], Json::object());
  EXPECT_FALSE(d["status"].contains("at"));
  // Nothing has been read yet, so a valid kind still ends in pal_nodata.
  EXPECT_EQ(errCode("POST", "/api/pms/apply", R"({"kind":"crew"})"), "pal_nodata");

  Json roles = json("GET", "/api/pms/roles?base=" + pal.base());
  ASSERT_EQ(roles["roles"].size(), 2u);
  EXPECT_EQ(roles["roles"][0][0], "R-MASTER");
  EXPECT_EQ(json("POST", "/api/pms", R"({"system":""})")["system"], "");
}

TEST_F(PmsRoutes, RolesNeedPAL4AndAnAddressAndDataStartsEmpty) {
  // Joins code and detail as "code: detail"; "pal_base: " therefore means the code came with an
  // empty detail.
  auto errOf = [&](const std::string& path) {
    httplib::Response r = call("GET", path);
    EXPECT_EQ(r.status, 400) << r.body;
    auto j = jsonParse(r.body);
    return j ? (*j)["error"].value("code", "") + ": " + (*j)["error"].value("detail", "") : "";
  };
  json("POST", "/api/pms", R"({"system":"pal4"})");
  EXPECT_EQ(errOf("/api/pms/roles"), "pal_base: ");
  json("POST", "/api/pms", R"({"system":"amos"})");
  EXPECT_EQ(errOf("/api/pms/roles?base=" + pal.base()), "pms_nodirect: amos");

  Json d = json("GET", "/api/pms/data");
  for (const char* k : {"jobs", "defects", "counters", "crew", "certs"})
    EXPECT_EQ(d["data"][k], Json::array()) << k;
  EXPECT_EQ(d["data"]["at"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(d["status"]["system"], "amos");
}

TEST_F(PmsRoutes, SignInCopyAndApplyWithoutThePasswordAnywhere) {
  std::vector<std::string> logged;
  std::mutex logMu;
  // The sink refers to locals of this test, so it has to be taken out before they go.
  setLogSink([&](std::string_view m) {
    std::lock_guard lock(logMu);
    logged.emplace_back(m);
  });
  pal.answer("Crewing/Crewlist/GetCrewlist", 200,
             R"([{"empName":"Nord, Karl","empId":"1","rankName":"Master"},
                 {"empName":"Berg, Anna","empId":"2","rankName":"Chief Officer"}])");
  json("POST", "/api/pms", R"({"system":"pal4"})");
  httplib::Response bad = call("POST", "/api/pms", login("wrong-Pa55"));
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("pal_login"), std::string::npos);
  // The refused sign-in stays in the status, so a plain GET still reports it.
  EXPECT_NE(json("GET", "/api/pms")["err"].get<std::string>().find("pal_login"), std::string::npos);

  // Copying switched off: the sign-in reads but copies nothing.
  EXPECT_EQ(json("POST", "/api/pms", R"({"copy":false})")["copy"], false);
  Json st = json("POST", "/api/pms", login(pal.pass));
  EXPECT_TRUE(st["linked"].get<bool>());
  EXPECT_EQ(st["counts"]["crew"], 2);
  EXPECT_FALSE(st.contains("copied"));
  {
    std::lock_guard lock(app->mu);
    EXPECT_TRUE(crewOf(*app).crew.empty());
  }
  // No sync is sent here: the two added come from the data the sign-in had read.
  st = json("POST", "/api/pms", R"({"copy":true})");
  EXPECT_EQ(st["copy"], true);
  EXPECT_TRUE(st.contains("copiedAt"));
  EXPECT_EQ(st["copied"]["crew"]["added"], 2);
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(crewOf(*app).crew.size(), 2u);
    // A member the gateway doesn't list, put in by hand for the removal at the end.
    crewOf(*app).crew.push_back(CrewMember{.id = "x", .family = "Gone", .given = "Long"});
  }

  // With copying on, the after-read hook copies a new read at once.
  pal.answer("Crewing/Crewlist/GetCrewlist", 200,
             R"([{"empName":"Nord, Karl","empId":"1","rankName":"Master"},
                 {"empName":"Berg, Anna","empId":"2","rankName":"Chief Officer"},
                 {"empName":"Lund, Erik","empId":"3","rankName":"Bosun"}])");
  st = json("POST", "/api/pms", R"({"sync":true})");
  EXPECT_EQ(st["copied"]["crew"]["added"], 1);
  {
    std::lock_guard lock(app->mu);
    // Two from the first copy, the one added by hand and Lund make four: the copy after a read
    // removes nobody. Taking Lund out leaves three.
    EXPECT_EQ(crewOf(*app).crew.size(), 4u);
    std::erase_if(crewOf(*app).crew, [](const CrewMember& m) { return m.family == "Lund"; });
  }
  pal.answer("Crewing/Crewlist/GetCrewlist", 200,
             R"([{"empName":"Nord, Karl","empId":"1","rankName":"Master"},
                 {"empName":"Berg, Anna","empId":"2","rankName":"Chief Officer"}])");
  // Makes the two-person list the last one read, which is what apply works from.
  json("POST", "/api/pms", R"({"sync":true})");

  EXPECT_EQ(errCode("POST", "/api/pms/apply", R"({"kind":"voyage"})"), "bad_request");
  // Of the three in the register, Nord and Berg match the list (same 2) and the hand-made member
  // is dropped (removed 1).
  Json r = json("POST", "/api/pms/apply", R"({"kind":"crew","drop":true})");
  EXPECT_EQ(r["removed"], 1);
  EXPECT_EQ(r["same"], 2);
  setLogSink(nullptr);
  std::lock_guard lock(logMu);
  EXPECT_NE(std::find(logged.begin(), logged.end(), "pal: copied crew: +0 ~0 =2 -1 skipped 0"),
            logged.end());
  // Both the right and the wrong password are looked for, since a failed sign-in could leak one as
  // well.
  for (const std::string& m : logged) {
    EXPECT_EQ(m.find(pal.pass), std::string::npos) << m;
    EXPECT_EQ(m.find("wrong-Pa55"), std::string::npos) << m;
  }
  EXPECT_EQ(bad.body.find("wrong-Pa55"), std::string::npos);
}

}  // namespace
}  // namespace brinmar
