#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "auto/autoset.h"
#include "auto/finders.h"
#include "bridge/mail_state.h"
#include "bridge/sample_bridge.h"
#include "core/prefs.h"
#include "core/routes_test_util.h"
#include "engine/engine.h"
#include "reports/report.h"

namespace brinmar {
namespace {

class AutoRoutes : public RouteTest {
 protected:
  void SetUp() override {
    resetUIPrefsForTest();
    RouteTest::SetUp();
    pcWas = pcTZ;
    pcTZ = [] { return 0; };
  }
  void TearDown() override {
    RouteTest::TearDown();
    pcTZ = pcWas;
    resetUIPrefsForTest();
  }
  // A finished scan of these sent mails, `ageMin` minutes ago.
  void scanned(std::vector<MailItem> sent, int ageMin = 1) {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.sent = std::move(sent);
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.err.reset();
    mailOf(*app).cache.at = now().add(-std::chrono::minutes(ageMin));
    mailOf(*app).cache.gen++;
  }
  std::string fileText(const std::string& name) {
    std::ifstream f(data + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::function<int()> pcWas;
};

MailItem toOps(std::string body) {
  return MailItem{.id = "s1",
                  .folder = "sent",
                  .subject = "Noon report",
                  .senderAddr = "master@nordicstar.ship",
                  .to = "Ops <ops@blue-ocean.gr>",
                  .received = now().add(-std::chrono::hours(3)),
                  .body = std::move(body)};
}

TEST_F(AutoRoutes, GetAppliesAndScansOnlyWhenTheMailIsOld) {
  const Json j = json("GET", "/api/autoset");
  EXPECT_EQ(j["health"]["total"], 32);
  EXPECT_FALSE(j["health"]["scanned"]);
  EXPECT_TRUE(j["profile"].is_object());
  EXPECT_EQ(j["profile"]["tz"], 0);

  {
    std::lock_guard lock(app->mu);
    mailOf(*app).bridge = std::make_shared<mockBridge>();
    mailOf(*app).bmode = app->profile.outlookMode;
  }
  scanned({toOps("x")}, 5);
  const Time fiveMin = now().add(-std::chrono::minutes(5));
  EXPECT_TRUE(json("GET", "/api/autoset?scan=1")["health"]["scanned"]);
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(mailOf(*app).cache.at, fiveMin);  // fresh enough: no scan
  }
  scanned({toOps("x")}, 120);
  (void)json("GET", "/api/autoset?scan=1");
  std::lock_guard lock(app->mu);
  EXPECT_EQ(mailOf(*app).cache.at, now());  // the scan it waited for
  EXPECT_FALSE(mailOf(*app).cache.sent.empty());
  EXPECT_EQ(autoOf(*app).autoData.memo.gen,
            mailOf(*app).cache.gen);  // read by the scan before it took mu
}

TEST_F(AutoRoutes, ResetTakesTheFoundValueBackOnlyWithACandidate) {
  scanned({toOps("x"), toOps("y")});
  EXPECT_EQ(json("GET", "/api/autoset")["profile"]["company"], "Blue Ocean");
  {
    std::lock_guard lock(app->mu);
    const Profile old = app->profile;
    app->profile.company = "My Own Co";
    app->profile.imo = "9321483";
    ASSERT_TRUE(autoUserSave(*app, old));
    autoOf(*app).autoData.fields.erase("imo");  // typed, but no record
  }
  Json j = json("POST", "/api/autoset", R"({"reset":"company"})");
  EXPECT_EQ(j["profile"]["company"], "Blue Ocean");
  EXPECT_EQ(j["health"]["items"][5]["state"], "auto");
  EXPECT_NE(fileText("autoset.json").find(R"("value": "Blue Ocean")"), std::string::npos);

  j = json("POST", "/api/autoset", R"({"reset":"imo"})");
  EXPECT_EQ(j["profile"]["imo"], "9321483");  // no record: nothing to reset

  // Without a candidate the user's value stays.
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache = MailCache{};
    const Profile old = app->profile;
    app->profile.company = "Typed Co";
    ASSERT_TRUE(autoUserSave(*app, old));
  }
  j = json("POST", "/api/autoset", R"({"reset":"company"})");
  EXPECT_EQ(j["profile"]["company"], "Typed Co");
  for (const char* body : {"", "not json", R"({"reset":"nope"})"})
    EXPECT_EQ(json("POST", "/api/autoset", body)["profile"]["company"], "Typed Co") << body;

  {
    std::lock_guard lock(app->mu);
    app->profile.setupDone = true;
    app->profile.tz = 120;
    autoOf(*app).autoData.fields["tz"] =
        AutoRec{.value = "180", .source = "reports", .manual = true};
  }
  j = json("POST", "/api/autoset", R"({"reset":"tz"})");
  EXPECT_EQ(j["profile"]["tz"], 120);
  std::lock_guard lock(app->mu);
  EXPECT_EQ(autoOf(*app).autoData.fields.at("tz").value, "0");  // the record made anew from the PC
}

TEST_F(AutoRoutes, ConfirmNeedsAVesselAndSetsTheRoleOnce) {
  EXPECT_EQ(errCode("GET", "/api/autoset/confirm"), "bad_request");
  httplib::Response r = call("GET", "/api/autoset/confirm");
  EXPECT_NE(r.body.find(R"("detail":"POST")"), std::string::npos) << r.body;
  r = call("POST", "/api/autoset/confirm");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find(R"("detail":"vessel")"), std::string::npos) << r.body;
  {
    std::lock_guard lock(app->mu);
    EXPECT_FALSE(app->profile.setupDone);
    app->profile.vessel = "Nordic Star";
  }
  Json j = json("POST", "/api/autoset/confirm");
  EXPECT_TRUE(j["profile"]["setupDone"]);
  EXPECT_EQ(j["ui"]["role"], "master");
  EXPECT_FALSE(j["ui"].contains("seen"));
  EXPECT_EQ(j["health"]["total"], 32);
  EXPECT_NE(fileText("profile.json").find(R"("setupDone": true)"), std::string::npos);

  ASSERT_TRUE(uiUpdate(UIPatch{.role = "ce"}));
  {
    std::lock_guard lock(app->mu);
    autoOf(*app).autoData.role = "co";
  }
  EXPECT_EQ(json("POST", "/api/autoset/confirm")["ui"]["role"], "ce");  // the user's stays
}

TEST_F(AutoRoutes, EngineSuggestionsByGrade) {
  auto names = [](const Json& tanks) {
    std::vector<std::string> out;
    for (const Json& t : tanks)
      out.push_back(t["name"].get<std::string>() + "/" + t["grade"].get<std::string>());
    return out;
  };
  Json j = json("GET", "/api/eng/suggest");
  EXPECT_EQ(j["tanksFrom"], "default");
  EXPECT_EQ(j["tanks"].size(), 7u);
  EXPECT_EQ(j["tanks"][0]["name"], "No.1 VLSFO Storage Tank (P)");
  ASSERT_EQ(j["machines"].size(), 10u);
  std::string groups;
  for (const Json& m : j["machines"]) groups += m["group"].get<std::string>() + " ";
  EXPECT_EQ(groups, "me dg dg dg ac ac pur pur pur boiler ");

  scanned({MailItem{.subject = "Bunker delivery: 500 mt IFO 380", .received = now()}});
  j = json("GET", "/api/eng/suggest");
  EXPECT_EQ(j["tanksFrom"], "mail");
  EXPECT_EQ(names(j["tanks"]),
            (std::vector<std::string>{"No.1 HFO Storage Tank (P)/hfo",
                                      "No.1 HFO Storage Tank (S)/hfo", "HFO Settling Tank/hfo",
                                      "HFO Service Tank/hfo", "MGO Storage Tank/mgo",
                                      "MGO Service Tank/mgo", "ME System Oil Storage Tank/lo"}));
  {
    std::lock_guard lock(app->mu);
    Report r;
    r.type = "noon";
    r.fields = {{"rob_vlsfo", "420,5"}, {"rob_mgo", "55"}, {"rob_hfo", "0"}};
    reportsOf(*app).reports.push_back(r);
  }
  j = json("GET", "/api/eng/suggest");
  EXPECT_EQ(j["tanksFrom"], "reports");
  EXPECT_EQ(j["tanks"].size(), 7u);
  EXPECT_EQ(j["tanks"][3]["name"], "VLSFO Service Tank");

  j = json("POST", "/api/eng/suggest", R"({"what":"tanks"})");
  EXPECT_TRUE(j["tanks"].empty());
  EXPECT_EQ(j["machines"].size(), 10u);
  const std::string stored = fileText("tanks.json");
  EXPECT_NE(stored.find("VLSFO Settling Tank"), std::string::npos);
  j = json("POST", "/api/eng/suggest", R"({"what":"tanks"})");
  EXPECT_TRUE(j["tanks"].empty());
  EXPECT_EQ(fileText("tanks.json"), stored);  // the second call changes nothing
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(engOf(*app).Tanks.size(), 7u);
    EXPECT_EQ(engOf(*app).Tanks[0].id.size(), 16u);
  }
  EXPECT_TRUE(json("POST", "/api/eng/suggest", R"({"what":"machines"})")["machines"].empty());
  for (const char* body : {R"({"what":"pumps"})", "", "[1]"}) {
    const httplib::Response r = call("POST", "/api/eng/suggest", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_NE(r.body.find(R"("detail":"what")"), std::string::npos) << r.body;
  }
}

TEST_F(AutoRoutes, StatusCarriesTheTimeZoneSuggestion) {
  {
    std::lock_guard lock(app->mu);
    app->profile.setupDone = true;
    app->profile.tz = 180;
    Report r;
    r.type = "noon";
    r.when = now().add(-std::chrono::hours(20));
    r.fields = {{"tz", "240"}};
    reportsOf(*app).reports.push_back(r);
  }
  const Json s = json("GET", "/api/ui/status")["tzSuggest"];
  EXPECT_EQ(s, Json::parse(R"({"tz":240,"cur":180,"why":"report"})"));
}

}  // namespace
}  // namespace brinmar
